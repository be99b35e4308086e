#include "client/platform/win32_notification_icon.h"

#include "client/platform/fixed_text_field.h"

// Wide-character names throughout, as in every Unicode Windows program.
#ifndef UNICODE
#define UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// These need the declarations of windows.h first.
#include <shellapi.h>
#include <shobjidl.h>

#include <vector>

namespace tarnwick::win32 {
namespace {

// Identifies our icon to the shell across runs, so a restart takes the place of the last
// run's icon and keeps the user's notification-area settings for it.
constexpr GUID notificationIconGuid = {
    0x03fcbf97, 0x36d2, 0x4613, {0x82, 0xa8, 0xc6, 0x19, 0xe4, 0xdd, 0x11, 0xdf}};

constexpr wchar_t windowClassName[] = L"TarnwickNotificationIcon";

// The longest path Windows accepts, in UTF-16 units.
constexpr DWORD longestPath = 32768;

HINSTANCE executableModule() {
    return GetModuleHandleW(nullptr);
}

bool registerWindowClass() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = executableModule();
    windowClass.lpszClassName = windowClassName;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The executable's own small icon, else the generic application icon. Only an icon taken
// from the executable is ours to destroy.
class TrayImage {
public:
    TrayImage() : m_handle(executableIcon()), m_owned(m_handle != nullptr) {
        if (!m_handle)
            m_handle = LoadIconW(nullptr, IDI_APPLICATION);
    }
    ~TrayImage() {
        if (m_owned)
            DestroyIcon(m_handle);
    }
    TrayImage(const TrayImage&) = delete;
    TrayImage& operator=(const TrayImage&) = delete;

    HICON handle() const { return m_handle; }

private:
    static HICON executableIcon() {
        std::vector<wchar_t> path(longestPath);
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), longestPath);
        if (length == 0 || length >= longestPath)
            return nullptr;
        HICON small = nullptr;
        if (ExtractIconExW(path.data(), 0, nullptr, &small, 1) == 0)
            return nullptr;
        return small;
    }

    HICON m_handle;
    bool m_owned;
};

// The fields that name our icon in every call to the shell.
NOTIFYICONDATAW iconData(HWND window) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uFlags = NIF_GUID;
    data.guidItem = notificationIconGuid;
    return data;
}

void removeIcon(HWND window) {
    NOTIFYICONDATAW data = iconData(window);
    Shell_NotifyIconW(NIM_DELETE, &data);
}

bool addIcon(HWND window, std::wstring_view tooltip) {
    const TrayImage image;
    NOTIFYICONDATAW data = iconData(window);
    data.uFlags |= NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    data.hIcon = image.handle();
    copyTruncated(tooltip, data.szTip);
    if (!Shell_NotifyIconW(NIM_ADD, &data)) {
        // A run that crashed leaves its icon registered under the same GUID, and the shell
        // refuses a second one until that is gone.
        removeIcon(window);
        if (!Shell_NotifyIconW(NIM_ADD, &data))
            return false;
    }
    data.uVersion = NOTIFYICON_VERSION_4;
    return Shell_NotifyIconW(NIM_SETVERSION, &data) != FALSE;
}

} // namespace

NotificationAreaIcon::~NotificationAreaIcon() {
    if (!m_window)
        return;
    removeIcon(m_window);
    DestroyWindow(m_window);
}

bool NotificationAreaIcon::initialize(const std::wstring& appUserModelId,
                                      std::wstring_view tooltip) noexcept {
    if (m_window)
        return true;
    try {
        m_tooltip = tooltip;
        // Groups the alerts under the app in the system's notification settings; they still
        // show without it.
        SetCurrentProcessExplicitAppUserModelID(appUserModelId.c_str());
        if (!registerWindowClass())
            return false;
        m_window = CreateWindowExW(0, windowClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   executableModule(), nullptr);
        // The window stays even when the shell is not ready yet: show() adds the icon later.
        return m_window && addIcon(m_window, m_tooltip);
    } catch (...) {
        return false;
    }
}

bool NotificationAreaIcon::show(std::wstring_view title, std::wstring_view body) noexcept {
    if (!m_window)
        return false;
    try {
        NOTIFYICONDATAW data = iconData(m_window);
        data.uFlags |= NIF_INFO;
        data.dwInfoFlags = NIIF_INFO | NIIF_RESPECT_QUIET_TIME;
        copyTruncated(title, data.szInfoTitle);
        // An empty text tells the shell to take the balloon away rather than show it.
        copyTruncated(body.empty() ? std::wstring_view(L" ") : body, data.szInfo);
        if (Shell_NotifyIconW(NIM_MODIFY, &data))
            return true;
        // The shell forgets every icon when it restarts (or was not running at start):
        // put ours back once and try again.
        return addIcon(m_window, m_tooltip) && Shell_NotifyIconW(NIM_MODIFY, &data);
    } catch (...) {
        return false;
    }
}

} // namespace tarnwick::win32

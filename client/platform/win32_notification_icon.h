#pragma once

#include <string>
#include <string_view>

// The window handle type, declared as the Windows headers do, so this header stays free of them.
struct HWND__;

namespace tarnwick::win32 {

// The app's icon in the Windows notification area, which shows new-mail balloons. A
// message-only window owns the icon; both go away with this object. No call throws: each
// reports with its result whether it worked, and callers may ignore it.
class NotificationAreaIcon {
public:
    NotificationAreaIcon() = default;
    ~NotificationAreaIcon();
    NotificationAreaIcon(const NotificationAreaIcon&) = delete;
    NotificationAreaIcon& operator=(const NotificationAreaIcon&) = delete;

    // Names the process for the shell and adds the icon. Once done, later calls do nothing.
    bool initialize(const std::wstring& appUserModelId, std::wstring_view tooltip) noexcept;
    // Shows a balloon from the icon; it replaces the balloon shown before. Text that does
    // not fit the shell's fields is cut.
    bool show(std::wstring_view title, std::wstring_view body) noexcept;

private:
    HWND__* m_window = nullptr;
    std::wstring m_tooltip;
};

} // namespace tarnwick::win32

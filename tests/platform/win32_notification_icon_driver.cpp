// Built for Windows only to be linked, never run: every entry point of the notification-area
// icon is used, so a missing library or an undefined function fails the link.
#include "client/platform/win32_notification_icon.h"

int main() {
    tarnwick::win32::NotificationAreaIcon icon;
    const bool added = icon.initialize(L"Ossenvar.Tarnwick", L"Tarnwick");
    const bool shown = icon.show(L"New mail", L"");
    return added && shown ? 0 : 1;
}

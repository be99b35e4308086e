/*
 * Turns a NoticeLength into its display time, falling back to 2 seconds for any value outside the
 * enum.
 */
#include "client/actions/action_host.h"

namespace tarnwick {

std::chrono::milliseconds durationOf(NoticeLength length) {
    using namespace std::chrono_literals;
    switch (length) {
    case NoticeLength::Confirmation:
        return 2s;
    case NoticeLength::Failure:
        return 4s;
    case NoticeLength::UntilDismissed:
        return 6s;
    }
    return 2s;
}

} // namespace tarnwick

#pragma once

#include "client/actions/message_action.h"
#include "client/base/record.h"
#include "client/widgets/icons.h"

#include <QList>
#include <QString>

#include <optional>

namespace tarnwick {

class MailStore;

// The reader's layout by window width: labels beside the icons when wide; a "More" menu and
// no "Reply all" button when narrow.
enum class WidthClass { Narrow, Medium, Wide };
WidthClass widthClassOf(int windowWidth);

// Where the reader is shown: beside the list, or alone in a message window.
enum class ReaderPlace { Pane, Window };

// The read and flag controls act on the store directly, not through the hosting screen.
enum class StateAction { None, MarkRead, MarkUnread, Flag, ClearFlag };

// One control of the toolbar or of its "More" menu.
struct ToolEntry {
    enum class Kind { Button, Divider, Back, More };
    Kind kind = Kind::Button;
    QString label;
    Icon icon = Icon::Mail;
    std::optional<MessageAction> action; // passed to the hosting screen, when set
    StateAction state = StateAction::None;
    bool flagColour = false; // drawn in the flag colour ("Clear flag")

    bool operator==(const ToolEntry&) const = default;
};

struct ToolbarPlan {
    QList<ToolEntry> entries;  // left to right
    QList<ToolEntry> moreMenu; // the "More" menu's entries, when the toolbar has one
    bool showLabels = false;
    bool spinner = false; // the body of the message is loading

    bool operator==(const ToolbarPlan&) const = default;
};

enum class BackButton { Hidden, Shown };

// The controls for the message in the view that is open.
ToolbarPlan planToolbar(const MailStore& store, const Record& message, WidthClass width,
                        ReaderPlace place, BackButton back);

// The plan without Reply, Reply all and Forward, for a screen that cannot open the compose
// window; no two dividers end up side by side.
ToolbarPlan withoutResponses(ToolbarPlan plan);

} // namespace tarnwick

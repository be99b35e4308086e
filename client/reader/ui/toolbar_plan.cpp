#include "client/reader/ui/toolbar_plan.h"

#include "client/base/message_facts.h"
#include "client/reader/open_message.h"
#include "client/store/combined_views.h"
#include "client/store/mail_store.h"
#include "client/widgets/reader_icons.h"

namespace tarnwick {

namespace {

ToolEntry entry(ToolEntry::Kind kind, const char* label, Icon icon) {
    ToolEntry made;
    made.kind = kind;
    made.label = QString::fromUtf8(label);
    made.icon = icon;
    return made;
}

ToolEntry button(const char* label, Icon icon, MessageAction action) {
    ToolEntry made = entry(ToolEntry::Kind::Button, label, icon);
    made.action = action;
    return made;
}

ToolEntry stateButton(const char* label, Icon icon, StateAction state) {
    ToolEntry made = entry(ToolEntry::Kind::Button, label, icon);
    made.state = state;
    made.flagColour = state == StateAction::ClearFlag;
    return made;
}

ToolEntry divider() {
    return entry(ToolEntry::Kind::Divider, "", Icon::Mail);
}

QList<ToolEntry> firstGroup(const Record& message) {
    return {button("Move", reader_icons::move, MessageAction::Move),
            isSnoozed(message) ? button("Unsnooze", reader_icons::unsnooze, MessageAction::Unsnooze)
                               : button("Snooze", Icon::Snooze, MessageAction::Snooze),
            button("Make a rule", Icon::Rule, MessageAction::Rule)};
}

QList<ToolEntry> secondGroup(const Record& message) {
    return {isUnread(message)
                ? stateButton("Mark as read", Icon::MarkRead, StateAction::MarkRead)
                : stateButton("Mark as unread", Icon::MarkUnread, StateAction::MarkUnread),
            message.isTrue("flagged")
                ? stateButton("Clear flag", Icon::Flag, StateAction::ClearFlag)
                : stateButton("Flag", Icon::OutlinedFlag, StateAction::Flag)};
}

QList<ToolEntry> movingGroup(const MailStore& store, const Record& message, WidthClass width,
                             ReaderPlace place) {
    if (combinedArchiveOpen(store))
        return {button("Move to Inbox", Icon::Inbox, MessageAction::Inbox), divider()};
    if (message.isTrue("live")) {
        QList<ToolEntry> group{combinedJunkOpen(store)
                                   ? button("Not junk", Icon::Inbox, MessageAction::Inbox)
                                   : button("Move to Inbox", Icon::Inbox, MessageAction::Inbox)};
        if (!combinedTrashOpen(store))
            group << button("Delete", Icon::DeleteOutline, MessageAction::Delete);
        return group << divider();
    }
    if (isSent(message))
        return {};
    QList<ToolEntry> group{button("Delete", Icon::DeleteOutline, MessageAction::Delete),
                           button("Archive", Icon::Archive, MessageAction::Archive)};
    if (width != WidthClass::Narrow && place == ReaderPlace::Pane)
        group << firstGroup(message);
    return group << divider();
}

QList<ToolEntry> moreMenu(const Record& message, ReaderPlace place) {
    QList<ToolEntry> menu;
    if (place == ReaderPlace::Pane && !message.isTrue("live") && !isSent(message))
        menu << firstGroup(message);
    menu << button("Reply all", reader_icons::replyAll, MessageAction::ReplyAll);
    return menu << secondGroup(message);
}

} // namespace

WidthClass widthClassOf(int windowWidth) {
    if (windowWidth >= 1280)
        return WidthClass::Wide;
    return windowWidth < 700 ? WidthClass::Narrow : WidthClass::Medium;
}

ToolbarPlan planToolbar(const MailStore& store, const Record& message, WidthClass width,
                        ReaderPlace place, BackButton back) {
    ToolbarPlan plan;
    plan.showLabels = width == WidthClass::Wide;
    if (back == BackButton::Shown)
        plan.entries << entry(ToolEntry::Kind::Back, "Back", Icon::ArrowBack);
    plan.entries << movingGroup(store, message, width, place);
    plan.entries << button("Reply", reader_icons::reply, MessageAction::Reply);
    if (width != WidthClass::Narrow)
        plan.entries << button("Reply all", reader_icons::replyAll, MessageAction::ReplyAll);
    plan.entries << button("Forward", reader_icons::forward, MessageAction::Forward);
    if (!combinedArchiveOpen(store)) {
        if (width == WidthClass::Narrow) {
            plan.entries << entry(ToolEntry::Kind::More, "More", reader_icons::more);
            plan.moreMenu = moreMenu(message, place);
        } else {
            plan.entries << divider() << secondGroup(message);
        }
    }
    plan.spinner = isLoadingBody(store, message.integer("id").value_or(0));
    return plan;
}

} // namespace tarnwick

/*
 * Decides, without creating widgets, which reader toolbar controls appear for a message.
 * planToolbar strings together an optional Back, a moving group chosen by the open combined view
 * and the message's "live" and sent state, the responses, and either the read/flag pair or a
 * "More" entry with its menu, depending on width. Entries are plain values compared with ==, so a
 * caller can tell whether a new plan differs from the last. withoutResponses strips the responses
 * afterwards and removes the dividers they leave stranded. Labels are translated as entries are
 * made, from texts marked with QT_TRANSLATE_NOOP at each call.
 */
#include "client/reader/ui/toolbar_plan.h"

#include "client/base/message_facts.h"
#include "client/reader/open_message.h"
#include "client/store/combined_views.h"
#include "client/store/mail_store.h"
#include "client/widgets/reader_icons.h"

#include <QCoreApplication>

namespace tarnwick {

namespace {

ToolEntry entry(ToolEntry::Kind kind, const char* label, Icon icon) {
    ToolEntry made;
    made.kind = kind;
    made.label =
        QCoreApplication::translate("ToolbarPlan", label); // each label is marked where given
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
    // Only "Clear flag" is drawn in the flag colour.
    made.flagColour = state == StateAction::ClearFlag;
    return made;
}

ToolEntry divider() {
    // Dividers carry an empty label, and their icon is the struct's default.
    return entry(ToolEntry::Kind::Divider, "", Icon::Mail);
}

// Snooze turns into Unsnooze for snoozed mail. The group sits on the toolbar for a wide-enough
// pane and in the "More" menu otherwise.
QList<ToolEntry> firstGroup(const Record& message) {
    return {
        button(QT_TRANSLATE_NOOP("ToolbarPlan", "Move"), reader_icons::move, MessageAction::Move),
        isSnoozed(message) ? button(QT_TRANSLATE_NOOP("ToolbarPlan", "Unsnooze"),
                                    reader_icons::unsnooze, MessageAction::Unsnooze)
                           : button(QT_TRANSLATE_NOOP("ToolbarPlan", "Snooze"), Icon::Snooze,
                                    MessageAction::Snooze),
        button(QT_TRANSLATE_NOOP("ToolbarPlan", "Make a rule"), Icon::Rule, MessageAction::Rule)};
}

QList<ToolEntry> secondGroup(const Record& message) {
    return {isUnread(message) ? stateButton(QT_TRANSLATE_NOOP("ToolbarPlan", "Mark as read"),
                                            Icon::MarkRead, StateAction::MarkRead)
                              : stateButton(QT_TRANSLATE_NOOP("ToolbarPlan", "Mark as unread"),
                                            Icon::MarkUnread, StateAction::MarkUnread),
            message.isTrue("flagged") ? stateButton(QT_TRANSLATE_NOOP("ToolbarPlan", "Clear flag"),
                                                    Icon::Flag, StateAction::ClearFlag)
                                      : stateButton(QT_TRANSLATE_NOOP("ToolbarPlan", "Flag"),
                                                    Icon::OutlinedFlag, StateAction::Flag)};
}

QList<ToolEntry> movingGroup(const MailStore& store, const Record& message, WidthClass width,
                             ReaderPlace place) {
    // Order matters: an open combined archive overrides "live" and sent state. Sent mail gets no
    // moving controls and no trailing divider.
    if (combinedArchiveOpen(store))
        return {button(QT_TRANSLATE_NOOP("ToolbarPlan", "Move to Inbox"), Icon::Inbox,
                       MessageAction::Inbox),
                divider()};
    if (message.isTrue("live")) {
        QList<ToolEntry> group{combinedJunkOpen(store)
                                   ? button(QT_TRANSLATE_NOOP("ToolbarPlan", "Not junk"),
                                            Icon::Inbox, MessageAction::Inbox)
                                   : button(QT_TRANSLATE_NOOP("ToolbarPlan", "Move to Inbox"),
                                            Icon::Inbox, MessageAction::Inbox)};
        if (!combinedTrashOpen(store))
            group << button(QT_TRANSLATE_NOOP("ToolbarPlan", "Delete"), Icon::DeleteOutline,
                            MessageAction::Delete);
        return group << divider();
    }
    if (isSent(message))
        return {};
    QList<ToolEntry> group{
        button(QT_TRANSLATE_NOOP("ToolbarPlan", "Delete"), Icon::DeleteOutline,
               MessageAction::Delete),
        button(QT_TRANSLATE_NOOP("ToolbarPlan", "Archive"), Icon::Archive, MessageAction::Archive)};
    // Example: an ordinary message in a Medium pane gives Delete, Archive, Move, Snooze, Make a
    // rule, divider; when Narrow it gives Delete, Archive, divider, and moreMenu lists the other
    // three. In a Window they appear in neither place.
    if (width != WidthClass::Narrow && place == ReaderPlace::Pane)
        group << firstGroup(message);
    return group << divider();
}

QList<ToolEntry> moreMenu(const Record& message, ReaderPlace place) {
    QList<ToolEntry> menu;
    // This mirrors movingGroup: live or sent mail never gets the first group, and a Window never
    // does.
    if (place == ReaderPlace::Pane && !message.isTrue("live") && !isSent(message))
        menu << firstGroup(message);
    // Reply all is always listed here because the narrow toolbar leaves it out.
    menu << button(QT_TRANSLATE_NOOP("ToolbarPlan", "Reply all"), reader_icons::replyAll,
                   MessageAction::ReplyAll);
    return menu << secondGroup(message);
}

} // namespace

WidthClass widthClassOf(int windowWidth) {
    // Example: 1280 gives Wide, 1279 and 700 give Medium, and 699 gives Narrow.
    if (windowWidth >= 1280)
        return WidthClass::Wide;
    return windowWidth < 700 ? WidthClass::Narrow : WidthClass::Medium;
}

ToolbarPlan planToolbar(const MailStore& store, const Record& message, WidthClass width,
                        ReaderPlace place, BackButton back) {
    ToolbarPlan plan;
    plan.showLabels = width == WidthClass::Wide;
    if (back == BackButton::Shown)
        plan.entries << entry(ToolEntry::Kind::Back, QT_TRANSLATE_NOOP("ToolbarPlan", "Back"),
                              Icon::ArrowBack);
    plan.entries << movingGroup(store, message, width, place);
    plan.entries << button(QT_TRANSLATE_NOOP("ToolbarPlan", "Reply"), reader_icons::reply,
                           MessageAction::Reply);
    if (width != WidthClass::Narrow)
        plan.entries << button(QT_TRANSLATE_NOOP("ToolbarPlan", "Reply all"),
                               reader_icons::replyAll, MessageAction::ReplyAll);
    plan.entries << button(QT_TRANSLATE_NOOP("ToolbarPlan", "Forward"), reader_icons::forward,
                           MessageAction::Forward);
    // With the combined archive open the toolbar ends at Forward: no read/flag pair, no "More"
    // entry, and moreMenu stays empty.
    if (!combinedArchiveOpen(store)) {
        if (width == WidthClass::Narrow) {
            plan.entries << entry(ToolEntry::Kind::More, QT_TRANSLATE_NOOP("ToolbarPlan", "More"),
                                  reader_icons::more);
            plan.moreMenu = moreMenu(message, place);
        } else {
            plan.entries << divider() << secondGroup(message);
        }
    }
    // The spinner comes from the store's loading state; a record without an id is looked up as 0.
    plan.spinner = isLoadingBody(store, message.integer("id").value_or(0));
    return plan;
}

ToolbarPlan withoutResponses(ToolbarPlan plan) {
    auto isResponse = [](const ToolEntry& entry) {
        return entry.action == MessageAction::Reply || entry.action == MessageAction::ReplyAll ||
               entry.action == MessageAction::Forward;
    };
    plan.moreMenu.removeIf(isResponse);
    QList<ToolEntry> kept;
    for (const ToolEntry& entry : std::as_const(plan.entries)) {
        if (isResponse(entry))
            continue;
        const bool divider = entry.kind == ToolEntry::Kind::Divider;
        // A divider is dropped when nothing is kept yet or the last kept entry is already one.
        // Example: Back, Delete, Archive, divider, Reply, Reply all, Forward, divider, Mark read,
        // Flag becomes Back, Delete, Archive, divider, Mark read, Flag.
        if (divider && (kept.isEmpty() || kept.last().kind == ToolEntry::Kind::Divider))
            continue;
        kept << entry;
    }
    // A divider left last is removed: the narrow sent-mail toolbar Reply, Forward, More becomes
    // just More.
    if (!kept.isEmpty() && kept.last().kind == ToolEntry::Kind::Divider)
        kept.removeLast();
    plan.entries = kept;
    return plan;
}

} // namespace tarnwick

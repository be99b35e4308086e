/*
 * Chooses and lays out the placeholder shown when the message list has nothing to show.
 * emptyListText picks an icon, a title and a hint by the first case that matches. EmptyList stacks
 * them centred between two stretches and adds a SearchAllButton only when it is given a callback.
 * Every text goes through the local label helper, so all of them are centred, wrap, and get their
 * colour from a stylesheet rule.
 */
#include "client/home/ui/empty_list.h"

#include "client/base/shown_text.h"
#include "client/home/ui/home_texts.h"
#include "client/theme/ui/theme.h"
#include "client/theme/ui/theme_style.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

// Creates a centred, word-wrapping label whose colour is set by a stylesheet rule rather than the
// palette.
QLabel* label(const QString& text, const QFont& font, Argb color, QWidget* parent) {
    auto* result = new QLabel(text, parent);
    result->setFont(font);
    result->setAlignment(Qt::AlignCenter);
    result->setWordWrap(true);
    result->setStyleSheet(QStringLiteral("color: %1").arg(cssColor(color)));
    return result;
}

} // namespace

EmptyListText emptyListText(const QString& query, const View& folder) {
    // A non-empty query wins over the view kind, so an empty search inside Drafts still says "No
    // results"; the query is not trimmed, so a query of only spaces counts as a search.
    if (!query.isEmpty())
        return {Icon::SearchOff, QCoreApplication::translate("EmptyList", "No results"),
                QCoreApplication::translate("EmptyList", "Try different words or a sender.")};
    if (folder.kind == ViewKind::Drafts)
        return {Icon::Drafts, QCoreApplication::translate("EmptyList", "No drafts"),
                QCoreApplication::translate("EmptyList", "Messages you start appear here.")};
    if (folder.kind == ViewKind::Unread)
        return {Icon::DoneAll, QCoreApplication::translate("EmptyList", "All caught up"),
                QCoreApplication::translate("EmptyList", "You have no unread mail.")};
    if (folder.kind == ViewKind::Flagged)
        return {Icon::OutlinedFlag, QCoreApplication::translate("EmptyList", "Nothing flagged"),
                QCoreApplication::translate("EmptyList", "Flag a message to find it here.")};
    // Every other view kind, the inbox and shared views such as Sent included, gets the generic
    // text.
    return {Icon::Inbox, QCoreApplication::translate("EmptyList", "Nothing here yet"),
            QCoreApplication::translate("EmptyList", "New mail will appear after the next sync.")};
}

SearchAllButton::SearchAllButton(std::function<void()> searchAll, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(6);
    auto* button = new QPushButton(makeIcon(Icon::Search, themeColor(ink()), 18),
                                   shownText(texts::searchAllFolders), this);
    setButtonKind(button, ButtonKind::Outlined);
    // The lambda holds its own copy of the callback.
    connect(button, &QPushButton::clicked, this, [searchAll] { searchAll(); });
    column->addWidget(button, 0, Qt::AlignHCenter);
    // The note sits under the button and explains how far the wider search reaches.
    column->addWidget(
        label(QCoreApplication::translate("EmptyList", "Archive, Sent and every other "
                                                       "folder of all your accounts"),
              uiFont(12), faint(), this));
}

EmptyList::EmptyList(const EmptyListText& text, std::function<void()> searchAll, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    // Stretch 1 above and 2 below put one third of the free height above the content and two
    // thirds below, so it sits a little above the centre.
    column->addStretch(1);
    auto* icon = new QLabel(this);
    // The 40-pixel icon is rendered at the widget's device pixel ratio, so it stays sharp on
    // high-density screens.
    icon->setPixmap(iconPixmap(text.icon, themeColor(tarnwick::palette().placeholder), 40,
                               devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addWidget(label(text.title, uiFont(15, Weight::SemiBold), ink(), this));
    column->addWidget(label(text.text, uiFont(13), sub(), this));
    // An empty std::function means no wider search is on offer, so the button is left out.
    if (searchAll)
        column->addWidget(new SearchAllButton(std::move(searchAll), this));
    column->addStretch(2);
}

} // namespace tarnwick

/*
 * A search line edit in a dark or a light style that pushes its text into the mail store's search.
 * Each user edit restarts a single-shot 160 ms timer, and the search runs when the timer fires.
 * Enter and the clear button stop the timer and search at once, so a pending timer cannot later
 * replace their result.
 */
#include "client/home/ui/search_field.h"

#include "client/store/mail_store.h"
#include "client/theme/ui/theme.h"
#include "client/theme/ui/theme_style.h"
#include "client/views/search_text.h"
#include "client/widgets/icons.h"

#include <QAction>
#include <QToolButton>

namespace tarnwick {
namespace {

constexpr int fieldHeight = 34;
constexpr Argb white = 0xFFFFFFFF;

// The border is fully transparent until focus, when it becomes 55% white. The 30-pixel right
// padding covers the 24-pixel clear button plus its 6-pixel offset from the edge.
QString darkSheet() {
    return QStringLiteral("QLineEdit { background: %1; color: white; border: 1px solid %2;"
                          " border-radius: 6px; padding: 0 30px 0 4px; }"
                          "QLineEdit:focus { border: 1.5px solid %3; }")
        .arg(cssColor(white, 0.14), cssColor(white, 0.0), cssColor(white, 0.55));
}

QString lightSheet() {
    return QStringLiteral("QLineEdit { background: %1; padding: 0 30px 0 4px; }")
        .arg(cssColor(surface()));
}

} // namespace

SearchField::SearchField(MailStore& store, SearchFieldForm form, QWidget* parent)
    : QLineEdit(parent), m_store(store), m_clear(new QToolButton(this)) {
    setFixedHeight(fieldHeight);
    setPlaceholderText(tr("Search mail · from: to: has:attachment is:unread"));
    setAccessibleName(tr("Search mail"));
    setForm(form);
    m_clear->setToolTip(tr("Clear search"));
    m_clear->setAccessibleName(tr("Clear search"));
    m_clear->setCursor(Qt::ArrowCursor);
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setFixedSize(24, 24);
    m_clear->setVisible(false);
    connect(m_clear, &QToolButton::clicked, this, &SearchField::clearSearch);

    m_debounce.setSingleShot(true);
    m_debounce.setInterval(debounceMs);
    connect(&m_debounce, &QTimer::timeout, this, [this] { search(m_store, text()); });
    // textEdited fires only for user edits, so text set from code never starts the timer.
    // textChanged fires for both, so the clear button follows either.
    connect(this, &QLineEdit::textEdited, this, &SearchField::edited);
    connect(this, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_clear->setVisible(!text.isEmpty()); });
    connect(this, &QLineEdit::returnPressed, this, &SearchField::submit);
    // Set after the connections, so a non-empty stored query shows the clear button without
    // starting a search.
    setText(store.query);
}

void SearchField::setForm(SearchFieldForm form) {
    const bool dark = form == SearchFieldForm::Dark;
    setStyleSheet(dark ? darkSheet() : lightSheet());
    QPalette colours = palette();
    colours.setColor(QPalette::PlaceholderText, dark ? withAlpha(white, 0.6) : themeColor(faint()));
    setPalette(colours);
    const QColor iconColor = dark ? withAlpha(white, 0.75) : themeColor(faint());
    // Removes the earlier icon action so that restyling does not stack a second search icon.
    if (m_searchIcon)
        removeAction(m_searchIcon);
    m_searchIcon = addAction(makeIcon(Icon::Search, iconColor, 18), QLineEdit::LeadingPosition);
    // The icon's button takes its accessible name from the action's text.
    m_searchIcon->setText(tr("Search"));
    m_clear->setIcon(makeIcon(Icon::Close, iconColor, 16));
}

void SearchField::edited(const QString&) {
    m_debounce.start();
}

void SearchField::submit() {
    m_debounce.stop();
    search(m_store, text());
    emit searchAllRequested();
}

void SearchField::clearSearch() {
    m_debounce.stop();
    clear();
    // clear() emits textChanged but not textEdited, so it hides the clear button without
    // restarting the timer.
    search(m_store, QString());
}

void SearchField::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    placeClearButton();
}

void SearchField::placeClearButton() {
    // Called after the base resize, so width() is already the new one. The button stays 6 pixels
    // from the right, centred vertically.
    m_clear->move(width() - m_clear->width() - 6, (height() - m_clear->height()) / 2);
}

} // namespace tarnwick

/*
 * Floats one notice at a time, centred at the bottom of its parent widget. showNotice either shows
 * a notice at once or, for AfterCurrent while one is up, queues it in m_waiting. dismiss clears
 * the current notice and presents the next queued one, or hides the bar. A notice with an undo
 * callable shows Undo and Dismiss and stays up until one is used. Others hide both buttons and
 * close on a single-shot timer whose length depends on whether the notice is a failure. The event
 * filter on the parent keeps the bar placed as the parent resizes.
 */
#include "client/home/ui/notice_bar.h"

#include "client/base/shown_text.h"
#include "client/theme/ui/theme.h"
#include "client/theme/ui/theme_style.h"
#include "client/widgets/icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace tarnwick {
namespace {

constexpr int maxWidth = 560;
constexpr int bottomGap = 20;

// The notice is drawn in the opposite brightness, so it stands out from the window.
Argb actionColor() {
    // The accent comes from the palette of the opposite brightness, to match the inverted
    // background.
    return isDark() ? Palette::light().brand : Palette::dark().brand;
}

} // namespace

NoticeBar::NoticeBar(QWidget* parent)
    : QWidget(parent), m_text(new QLabel(this)), m_action(new QPushButton(this)),
      m_close(new QToolButton(this)), m_confirmation(durationOf(NoticeLength::Confirmation)),
      m_failure(durationOf(NoticeLength::Failure)) {
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(QStringLiteral("notice"));
    setStyleSheet(QStringLiteral("#notice { background: %1; border-radius: 6px; }"
                                 "#notice QLabel { color: %2; }"
                                 "#notice QPushButton { color: %3; border: none; min-height: 28px;"
                                 " padding: 0 8px; font-weight: 600; background: transparent; }")
                      .arg(cssColor(ink()), cssColor(surface()), cssColor(actionColor())));
    m_text->setFont(uiFont(13.5));
    m_text->setWordWrap(true);
    m_action->setText(tr("Undo"));
    m_close->setIcon(makeIcon(Icon::Close, themeColor(surface()), 16));
    m_close->setToolTip(tr("Dismiss"));
    m_close->setAccessibleName(tr("Dismiss"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 8, 8);
    row->setSpacing(8);
    row->addWidget(m_text, 1);
    row->addWidget(m_action);
    row->addWidget(m_close);
    connect(m_action, &QPushButton::clicked, this, &NoticeBar::useAction);
    connect(m_close, &QToolButton::clicked, this, &NoticeBar::dismiss);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &NoticeBar::dismiss);
    // The constructor dereferences the parent, so a NoticeBar needs one.
    parent->installEventFilter(this);
    hide();
}

void NoticeBar::setDurations(std::chrono::milliseconds confirmation,
                             std::chrono::milliseconds failure) {
    // New durations apply from the next timed notice; a timer that is already running keeps its
    // interval.
    m_confirmation = confirmation;
    m_failure = failure;
}

QString NoticeBar::currentText() const {
    return m_current ? m_current->text : QString();
}

void NoticeBar::showNotice(Notice notice) {
    // A notice of any other order replaces the current one at once. The replaced notice is
    // dropped, while the queue stays.
    if (m_current && notice.order == NoticeOrder::AfterCurrent) {
        m_waiting.push_back(std::move(notice));
        return;
    }
    present(std::move(notice));
}

void NoticeBar::present(Notice notice) {
    // Stopping the timer keeps the previous notice's timeout from dismissing the new one.
    m_timer.stop();
    m_current = std::move(notice);
    const bool hasAction = bool(m_current->undo);
    m_text->setText(shownText(m_current->text));
    m_action->setVisible(hasAction);
    m_close->setVisible(hasAction);
    if (!hasAction)
        m_timer.start(m_current->length == NoticeLength::Failure ? m_failure : m_confirmation);
    place();
    show();
    raise();
}

void NoticeBar::useAction() {
    if (!m_current || !m_current->undo)
        return;
    // The callable is moved out first, because dismiss resets m_current and may present the next
    // notice. The action therefore runs after that next notice is already showing.
    auto action = std::move(m_current->undo);
    dismiss();
    action();
}

void NoticeBar::dismiss() {
    m_timer.stop();
    m_current.reset();
    if (m_waiting.empty()) {
        hide();
        return;
    }
    Notice next = std::move(m_waiting.front());
    m_waiting.pop_front();
    present(std::move(next));
}

bool NoticeBar::eventFilter(QObject* watched, QEvent* event) {
    // The filter places the bar only while it is visible, because present places it anyway before
    // showing it.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

void NoticeBar::place() {
    QWidget* host = parentWidget();
    // The width is at most 560, and narrower hosts leave 16 px on each side. adjustSize then fits
    // the height to the wrapped text, and the bar sits 20 px above the bottom.
    int width = qMin(maxWidth, host->width() - 32);
    setFixedWidth(width);
    adjustSize();
    move((host->width() - width) / 2, host->height() - height() - bottomGap);
}

} // namespace tarnwick

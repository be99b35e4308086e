/*
 * Draws and builds the end and empty states of a server-side list. A painted load-more row takes
 * its button rectangle from `loadMoreButtonRect`. A notice line is built hidden and filled by
 * `showLiveNotice`, and a state panel shows a spinner or an error with a retry button. The notice
 * label is found by its object name, so that name must match where it is set and where it is
 * looked up.
 */
#include "client/folders/ui/live_list_rows.h"

#include "client/base/async.h"
#include "client/folders/live_folders.h"
#include "client/store/mail_store.h"
#include "client/theme/ui/theme.h"
#include "client/widgets/busy_spinner.h"

#include "client/widgets/icons.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick {

QRect loadMoreButtonRect(const QRect& row) {
    // At most 160 wide, leaving 12 on each side: a 100-wide row gives 76. Placed 14 below the top
    // and 36 tall, it sits centred in a 64-high row.
    const int width = qMin(160, row.width() - 24);
    return {row.center().x() - width / 2, row.top() + 14, width, 36};
}

void paintLoadMoreRow(QPainter& painter, const QRect& row, bool loading, bool hovered, int turn) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(row, themeColor(surface()));
    const QRect button = loadMoreButtonRect(row);
    if (loading) {
        constexpr int size = 18;
        // An 18-px square inset by 1 gives a 16-px arc centred on the button.
        const QRectF arc(button.center().x() - size / 2.0 + 1, button.center().y() - size / 2.0 + 1,
                         size - 2, size - 2);
        painter.setPen(QPen(themeColor(brand()), 2, Qt::SolidLine, Qt::RoundCap));
        // Qt measures angles in sixteenths of a degree. Starting at -turn moves the arc clockwise
        // as turn grows, and its 270° span leaves a gap that shows the motion.
        painter.drawArc(arc, -turn * 16, 270 * 16);
    } else {
        painter.setPen(QPen(themeColor(line()), 1));
        painter.setBrush(hovered ? themeColor(hoverTint()) : Qt::transparent);
        // The half-pixel inset puts the 1-px border on whole pixels.
        painter.drawRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.setFont(uiFont(13.5, Weight::Medium));
        painter.setPen(themeColor(ink()));
        painter.drawText(button, Qt::AlignCenter,
                         QCoreApplication::translate("LiveListRows", "Load more"));
    }
    // Restoring undoes the pen, brush and font changes for the caller's painter.
    painter.restore();
}

QWidget* liveNoticeLine(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("liveNotice"));
    // Without this attribute a plain QWidget does not paint its stylesheet background.
    line->setAttribute(Qt::WA_StyledBackground);
    const Palette& colours = tarnwick::palette();
    line->setStyleSheet(QStringLiteral("#liveNotice { background: %1; border-bottom: 1px solid %2; "
                                       "} #liveNotice QLabel { color: %3; }")
                            .arg(themeColor(colours.noticeBack).name(),
                                 themeColor(colours.noticeLine).name(),
                                 themeColor(colours.noticeInk).name()));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(18, 6, 14, 6);
    row->setSpacing(8);
    auto* icon = new QLabel(line);
    icon->setPixmap(
        iconPixmap(Icon::Info, themeColor(colours.noticeIcon), 16, line->devicePixelRatioF()));
    auto* text = new QLabel(line);
    text->setObjectName(QStringLiteral("liveNoticeText"));
    text->setFont(uiFont(12.5));
    text->setWordWrap(true);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    // The line starts hidden; only `showLiveNotice` reveals it.
    line->hide();
    return line;
}

void showLiveNotice(QWidget* line, const MailStore& store, bool hasEntries) {
    // With no entries, the error shows in `liveViewState` instead, so the notice is kept for
    // partial results.
    const bool shown = store.liveFolder && !store.liveError.isEmpty() && hasEntries;
    line->setVisible(shown);
    if (shown)
        line->findChild<QLabel*>(QStringLiteral("liveNoticeText"))->setText(store.liveError);
}

QWidget* liveViewState(MailStore& store, QWidget* parent) {
    auto* state = new QWidget(parent);
    auto* column = new QVBoxLayout(state);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addStretch(1);
    // The panel reflects the store only when it is built; it doesn't follow later changes.
    if (store.liveLoading) {
        column->addWidget(new BusySpinner(state), 0, Qt::AlignHCenter);
    } else {
        auto* error = new QLabel(store.liveError, state);
        error->setFont(uiFont(13));
        error->setWordWrap(true);
        error->setAlignment(Qt::AlignCenter);
        column->addWidget(error);
        auto* again =
            new QPushButton(QCoreApplication::translate("LiveListRows", "Try again"), state);
        setButtonKind(again, ButtonKind::Outlined);
        QObject::connect(again, &QPushButton::clicked, state,
                         [&store] { detach(LiveFolders::loadMoreLive(store, true)); });
        column->addWidget(again, 0, Qt::AlignHCenter);
    }
    column->addStretch(2);
    return state;
}

} // namespace tarnwick

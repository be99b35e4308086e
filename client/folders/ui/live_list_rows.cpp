#include "client/folders/ui/live_list_rows.h"

#include "client/base/async.h"
#include "client/folders/live_folders.h"
#include "client/store/mail_store.h"
#include "client/theme/ui/theme.h"
#include "client/widgets/busy_spinner.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick {

QRect loadMoreButtonRect(const QRect& row) {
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
        const QRectF arc(button.center().x() - size / 2.0 + 1, button.center().y() - size / 2.0 + 1,
                         size - 2, size - 2);
        painter.setPen(QPen(themeColor(brand()), 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(arc, -turn * 16, 270 * 16);
    } else {
        painter.setPen(QPen(themeColor(line()), 1));
        painter.setBrush(hovered ? themeColor(hoverTint()) : Qt::transparent);
        painter.drawRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.setFont(uiFont(13.5, Weight::Medium));
        painter.setPen(themeColor(ink()));
        painter.drawText(button, Qt::AlignCenter,
                         QCoreApplication::translate("LiveListRows", "Load more"));
    }
    painter.restore();
}

QWidget* liveViewState(MailStore& store, QWidget* parent) {
    auto* state = new QWidget(parent);
    auto* column = new QVBoxLayout(state);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addStretch(1);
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

/*
 * Builds one attachment chip: a bordered frame holding the file's icon, its name cut to fit, its
 * readable size and an optional close button. Clicking depends on the open action. With one, the
 * chip shows a pointing cursor and an "Open" tooltip, and it calls the action on a left-button
 * release inside itself.
 */
#include "client/attachments/ui/attachment_chip.h"

#include "client/attachments/file_size.h"
#include "client/attachments/ui/file_icon.h"
#include "client/theme/ui/theme.h"
#include "client/widgets/eliding_label.h"
#include "client/widgets/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarnwick {

AttachmentChip::AttachmentChip(const QString& name, const QString& type, qint64 size,
                               std::function<void()> open, std::function<void()> remove,
                               QWidget* parent)
    : QFrame(parent), m_open(std::move(open)) {
    setObjectName(QStringLiteral("attachmentChip"));
    // The style sheet is scoped to the object name so that the border does not spread to the child
    // labels and button.
    setStyleSheet(QStringLiteral("#attachmentChip{border:1px solid %1;border-radius:8px;}")
                      .arg(themeColor(line()).name()));
    setMaximumWidth(260);
    setToolTip(m_open ? tr("Open %1").arg(name) : name);
    if (m_open)
        setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 8, 6);
    row->setSpacing(8);
    auto* icon = new QLabel(this);
    QColor iconColour = themeColor(brand());
    icon->setPixmap(iconPixmap(fileIcon(name, type), iconColour, 20, devicePixelRatioF()));
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* title = new ElidingLabel(name, this);
    styleText(title, ink(), 13);
    // The chip is as wide as the whole name up to its maximum; only then is the name cut.
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    texts->addWidget(title);
    auto* bytes = new QLabel(fileSize(size), this);
    styleText(bytes, sub(), 11.5);
    texts->addWidget(bytes);
    row->addLayout(texts, 1);
    if (remove) {
        auto* close = new QToolButton(this);
        close->setIcon(makeIcon(Icon::Close, themeColor(sub()), 14));
        close->setToolTip(tr("Remove"));
        close->setAccessibleName(tr("Remove"));
        close->setAutoRaise(true);
        // The close button only runs the remove action; the chip does not delete itself.
        connect(close, &QToolButton::clicked, this, [remove] { remove(); });
        row->addWidget(close);
    }
}

void AttachmentChip::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the chip, after pressing inside and dragging away, does not open the file.
    bool inside = rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton && m_open && inside)
        m_open();
    QFrame::mouseReleaseEvent(event);
}

} // namespace tarnwick

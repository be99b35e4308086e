/*
 * Draws the attachment area for one message from the store's attachment state. It shows a loading
 * line, a failure line with a retry button, or a heading with a flow of chips, and hides itself
 * when there is nothing to show. Every store change calls redraw, which rebuilds only when a text
 * snapshot of the state differs. A chip click checks freshness first and either fetches the list
 * again or opens the file's link, showing a notice when that fails.
 */
#include "client/attachments/ui/attachment_bar.h"

#include "client/attachments/attachments.h"
#include "client/attachments/ui/attachment_chip.h"
#include "client/base/async.h"
#include "client/platform/platform.h"
#include "client/store/mail_store.h"
#include "client/theme/ui/theme.h"
#include "client/widgets/flow_layout.h"
#include "client/widgets/icons.h"
#include "client/widgets/text_style.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tarnwick {

namespace {

QString countText(qsizetype count) {
    if (count == 1)
        return QCoreApplication::translate("AttachmentBar", "1 attachment");
    return QCoreApplication::translate("AttachmentBar", "%1 attachments").arg(count);
}

Notice couldNotOpen(const QString& name) {
    Notice notice;
    notice.text = QCoreApplication::translate("AttachmentBar", "Could not open %1.").arg(name);
    notice.length = NoticeLength::Failure;
    return notice;
}

// What the bar shows, as one text to compare: its chips stay while it is the same.
QString shownState(const std::optional<AttachmentListState>& entry) {
    if (!entry)
        return QStringLiteral("none");
    // The status number plus each attachment's JSON, so any change to a name, size or link counts
    // as a different state.
    QStringList parts{QString::number(int(entry->status))};
    for (const Record& attachment : entry->attachments)
        parts << QString::fromUtf8(attachment.toJsonText());
    return parts.join(u'\n');
}

} // namespace

AttachmentBar::AttachmentBar(MailStore& store, Record message,
                             std::function<void(const Notice&)> showNotice, QWidget* parent)
    : QWidget(parent), m_store(store), m_message(std::move(message)),
      m_showNotice(std::move(showNotice)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 0, 24, 8);
    connect(&m_store, &MailStore::storeChanged, this, &AttachmentBar::redraw);
    // With no entry held yet, this first redraw hides the bar until loading begins.
    redraw();
    // Ask after the first frame, so that showing the message is never held up.
    QTimer::singleShot(0, this,
                       [this] { detach(Attachments::loadAttachments(m_store, m_message)); });
}

void AttachmentBar::clear() {
    QLayout* column = layout();
    // Items are taken from the front until the layout is empty, so nothing from the previous state
    // stays.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater(); // its button may be the one running now
        }
        delete item;
    }
}

void AttachmentBar::redraw() {
    std::optional<AttachmentListState> entry = Attachments::attachmentsOf(m_store, m_message);
    QString shown = shownState(entry);
    // Without this check, every store change would delete and recreate the chips.
    if (shown == m_shown)
        return;
    m_shown = shown;
    clear();
    using Status = AttachmentListState::Status;
    // A loaded list with no files hides the bar, as does a message with no entry at all.
    if (!entry || (entry->status == Status::Loaded && entry->attachments.empty())) {
        hide();
        return;
    }
    show();
    if (entry->status == Status::Loading)
        showLoading();
    else if (entry->status == Status::Failed)
        showFailed();
    else
        showList(entry->attachments);
}

void AttachmentBar::showLoading() {
    auto* line = new QWidget(this);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 4, 0, 4);
    auto* busy = new QProgressBar(line);
    // A 0..0 range makes QProgressBar show a busy indicator instead of a fraction.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(16, 4);
    row->addWidget(busy);
    auto* text = new QLabel(tr("Loading attachments…"), line);
    styleText(text, sub(), 12.5);
    row->addWidget(text, 1);
    layout()->addWidget(line);
}

void AttachmentBar::showFailed() {
    auto* line = new QWidget(this);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 4, 0, 4);
    auto* clip = new QLabel(line);
    clip->setPixmap(iconPixmap(Icon::Attachment, themeColor(sub()), 16, devicePixelRatioF()));
    row->addWidget(clip);
    auto* text = new QLabel(tr("Could not load the attachments."), line);
    styleText(text, sub(), 12.5);
    row->addWidget(text);
    auto* retry = new QPushButton(tr("Try again"), line);
    setButtonKind(retry, ButtonKind::Text);
    connect(retry, &QPushButton::clicked, this, [this] {
        // Removes the held entry, then asks loadAttachments for the list again; its state changes
        // redraw this bar.
        m_store.attachmentLists.remove(m_message.integer("id").value_or(0));
        detach(Attachments::loadAttachments(m_store, m_message));
    });
    row->addWidget(retry);
    row->addStretch(1);
    layout()->addWidget(line);
}

void AttachmentBar::showList(const RecordList& attachments) {
    auto* heading = new QLabel(countText(qsizetype(attachments.size())), this);
    styleText(heading, sub(), 12.5, TextWeight::Medium);
    layout()->addWidget(heading);
    auto* chips = new QWidget(this);
    auto* flow = new FlowLayout(8, chips);
    for (const Record& attachment : attachments) {
        // A size held as a floating JSON number is read through number() when integer() has none;
        // no remove action is given, so the chip has no close button.
        flow->addWidget(new AttachmentChip(
            attachment.text("name"), attachment.text("type"),
            attachment.integer("size").value_or(qint64(attachment.number("size"))),
            [this, attachment] { detach(open(attachment)); }, {}, chips));
    }
    layout()->addWidget(chips);
}

QCoro::Task<> AttachmentBar::open(Record attachment) {
    // The bar may be destroyed while the link opens, so the guard is checked before the notice;
    // the store reference and the message are taken into locals before any await.
    QPointer<AttachmentBar> self(this);
    MailStore& store = m_store;
    Record message = m_message;
    if (!Attachments::isFresh(store, message.integer("id").value_or(0))) {
        // The links have expired: fetch them again; the user opens the file with a new click.
        co_await Attachments::loadAttachments(store, message);
        co_return;
    }
    auto opener = platform().urls;
    bool opened = false;
    if (opener)
        opened = co_await openWebLink(*opener, QUrl(attachment.text("url")));
    // A notice shows only while the bar still exists, is visible and has a notice callback; with
    // no URL opener installed, the open counts as failed.
    if (!opened && self && self->isVisible() && self->m_showNotice)
        self->m_showNotice(couldNotOpen(attachment.text("name")));
}

} // namespace tarnwick

/*
 * Builds the middle pane as a column: an optional compact search holder, the title, the summary
 * line, a divider, the live notice line, and a stack that shows either the message list view or an
 * empty-state widget. refresh() is the one path from the store to the screen: it reads the visible
 * list, sets the title, schedules the summary, refreshes the model, chooses between list and empty
 * state, mirrors the store's selection into the view, and starts or stops the spinner timer.
 * Keyboard activation from the view dispatches by entry kind to the same row handlers the delegate
 * uses for clicks. The summary is counted on a zero-interval single-shot timer, and only when its
 * inputs change.
 */
#include "client/home/ui/message_list_pane.h"

#include "client/folders/ui/live_list_rows.h"
#include "client/home/ui/empty_list.h"
#include "client/home/ui/list_summary.h"
#include "client/home/ui/message_list_model.h"
#include "client/home/ui/search_field.h"
#include "client/store/mail_store.h"
#include "client/theme/ui/theme.h"
#include "client/theme/ui/theme_style.h"
#include "client/views/visible_memo.h"
#include "client/widgets/busy_spinner.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

// A one-line label that ends in an ellipsis when its text does not fit.
class ElidedText : public QLabel {
public:
    using QLabel::QLabel;
    // A minimum width of 0 lets the column shrink below the text's width; paintEvent then elides
    // the text instead of the layout growing.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.setFont(font());
        // Elided against the contents rect, so the margins set on the label stay empty; the
        // title's margins of 18 and 14 leave its width minus 32 for text.
        painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()));
    }
};

} // namespace

// m_empty starts null, so the first showEmptyState has nothing to remove. setModel must come
// before the first refresh(), because the view's geometry and paintedRows read the model it was
// given.
MessageListPane::MessageListPane(MailStore& store, RowHandlers handlers, QWidget* parent)
    : QWidget(parent), m_store(store), m_handlers(std::move(handlers)),
      m_column(new QVBoxLayout(this)), m_title(new ElidedText(this)),
      m_summary(new ElidedText(this)), m_body(new QStackedWidget(this)),
      m_view(new MessageListView(m_body)), m_model(new MessageListModel(store, this)),
      m_delegate(new MessageRowDelegate(store, m_handlers, this)), m_empty(nullptr) {
    setObjectName(QStringLiteral("messageList"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#messageList, #messageList QListView { background: %1; }")
                      .arg(cssColor(surface())));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_title->setFont(uiFont(20, Weight::SemiBold));
    m_title->setContentsMargins(18, 14, 14, 0);
    m_summary->setFont(uiFont(12));
    m_summary->setContentsMargins(18, 2, 14, 10);
    m_summary->setStyleSheet(QStringLiteral("color: %1").arg(cssColor(faint())));
    m_column->addWidget(m_title);
    m_column->addWidget(m_summary);
    m_column->addWidget(makeDivider(Qt::Horizontal, this));
    m_column->addWidget(m_liveNotice = liveNoticeLine(this));
    m_column->addWidget(m_body, 1);
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    // The model asks the view which rows are on screen, so a changed record is repainted only
    // while it is visible.
    m_model->setPaintedRows([this] { return m_view->paintedRows(); });
    m_body->addWidget(m_view);
    connect(m_view, &MessageListView::openCurrent, this, [this] {
        QModelIndex current = m_view->currentIndex();
        if (!current.isValid())
            return;
        // A copy, taken before any handler runs, so a handler that changes the store cannot
        // disturb it.
        const ListEntry item = m_model->entry(current.row());
        if (item.kind == EntryKind::Message)
            m_handlers.open(item.record);
        else if (item.kind == EntryKind::Draft)
            m_handlers.openDraft(item.record);
        else if (item.kind == EntryKind::SearchAll)
            m_handlers.searchAll();
        else if (item.kind == EntryKind::LoadMore && !m_store.liveLoading && m_handlers.loadMore)
            m_handlers.loadMore();
    });
    // The spinner of a loading page turns while the row shows.
    m_turning.setInterval(60);
    // Each 60 ms tick turns the spinner 30 degrees, a full turn every 12 ticks (720 ms); the
    // delegate gets the angle and the whole viewport repaints.
    connect(&m_turning, &QTimer::timeout, this, [this] {
        m_turn = (m_turn + 30) % 360;
        m_delegate->setTurn(m_turn);
        m_view->viewport()->update();
    });
    // Starting the timer again while it is pending only postpones it, and the slot reads
    // m_summaryInputs when it fires, so only the latest inputs are counted.
    m_summaryLater.setSingleShot(true);
    m_summaryLater.setInterval(0);
    connect(&m_summaryLater, &QTimer::timeout, this,
            [this] { m_summary->setText(listSummary(m_store, *m_summaryInputs.visible)); });
    refresh();
}

void MessageListPane::setCompactSearch(SearchField* field) {
    if (m_compactSearch == field)
        return;
    // The field may have moved to the top bar already; only the holder goes.
    delete m_searchHolder;
    m_compactSearch = field;
    if (!field)
        return;
    auto* holder = new QWidget(this);
    m_searchHolder = holder;
    auto* row = new QVBoxLayout(holder);
    row->setContentsMargins(12, 10, 12, 0);
    // setParent hides a widget, so it must be shown again after the move.
    field->setParent(holder);
    row->addWidget(field);
    field->show();
    // Index 0 puts the holder above the title.
    m_column->insertWidget(0, holder);
}

void MessageListPane::refresh() {
    const std::shared_ptr<const RecordList> visible = visibleNow(m_store);
    m_title->setText(listTitle(m_store));
    // The summary counts the list's unread mail: counted again only for another list.
    SummaryInputs inputs{visible, m_store.liveFolder ? m_store.liveFolder->identity() : nullptr,
                         m_store.folder, m_store.drafts.size(), m_store.query.isEmpty()};
    // The visible list is compared by pointer, as shared_ptr equality compares the pointers, so
    // the same list object never triggers a recount.
    if (inputs != m_summaryInputs) {
        m_summaryInputs = std::move(inputs);
        m_summaryLater.start();
    }
    m_delegate->setShowAccount(showAccountChips(m_store));
    // The model is refreshed before rowCount() is read below.
    m_model->refresh(visible);
    showLiveNotice(m_liveNotice, m_store, m_model->rowCount() > 0);
    if (m_model->rowCount() > 0) {
        m_body->setCurrentWidget(m_view);
        followSelection();
    } else {
        showEmptyState(searchAllHolds(m_store));
    }
    // The spinner turns only while a page loads, a load-more row exists and the list has rows; the
    // timer is touched only when that changes, so a refresh does not restart it.
    const bool turning = m_store.liveLoading && loadMoreHolds(m_store) && m_model->rowCount() > 0;
    if (turning != m_turning.isActive())
        turning ? m_turning.start() : m_turning.stop();
    m_title->update();
    m_summary->update();
}

void MessageListPane::showEmptyState(bool searchAll) {
    QWidget* next;
    // A live folder that is loading or failed shows its own state; otherwise an EmptyList, whose
    // search-wider callback stays empty unless searchAll holds.
    if (m_store.liveFolder && (m_store.liveLoading || !m_store.liveError.isEmpty())) {
        next = liveViewState(m_store, m_body);
    } else {
        std::function<void()> wider;
        if (searchAll)
            wider = [this] { m_handlers.searchAll(); };
        next = new EmptyList(emptyListText(m_store.query, m_store.folder), wider, m_body);
    }
    if (m_empty) {
        m_body->removeWidget(m_empty);
        // deleteLater leaves deletion to the event loop, so the old widget is not destroyed while
        // one of its own signals may still be running.
        m_empty->deleteLater();
    }
    m_empty = next;
    m_body->addWidget(m_empty);
    m_body->setCurrentWidget(m_empty);
}

// Keeps the keyboard focus row on the selected message, and brings a newly selected message
// into view (for example after the arrow keys moved the selection).
// The selection model holds the row too, so assistive technology reads it as selected.
void MessageListPane::followSelection() {
    const int row = m_store.selectedId ? m_model->rowOfMessage(*m_store.selectedId) : -1;
    QItemSelectionModel* selection = m_view->selectionModel();
    // When the selected message has no row, its id is still recorded, so if it appears later
    // followSelection selects it but does not scroll to it.
    if (row < 0) {
        selection->clearSelection();
        m_followedId = m_store.selectedId;
        return;
    }
    QModelIndex index = m_model->index(row);
    // Selecting only when needed avoids a selection change on every refresh.
    if (!selection->isSelected(index))
        selection->select(index, QItemSelectionModel::ClearAndSelect);
    // The view scrolls once per newly selected id, so a later refresh does not pull the list back
    // after the user scrolled away.
    if (m_store.selectedId == m_followedId)
        return;
    m_followedId = m_store.selectedId;
    // NoUpdate moves the keyboard focus row without changing the selection just made.
    selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    m_view->scrollTo(index);
}

void MessageListPane::scrollToTop() {
    m_view->scrollToTop();
}

QString MessageListPane::title() const {
    return m_title->text();
}
QString MessageListPane::summary() const {
    // While the count is still pending it is computed now, so callers get the current text rather
    // than the previous one.
    if (m_summaryLater.isActive())
        return listSummary(m_store, *m_summaryInputs.visible);
    return m_summary->text();
}

QString MessageListPane::emptyTitle() const {
    if (m_body->currentWidget() == m_view)
        return {};
    return emptyListText(m_store.query, m_store.folder).title;
}

bool MessageListPane::showsSearchAllButton() const {
    if (m_body->currentWidget() != m_view)
        return m_empty && m_empty->findChild<SearchAllButton*>() != nullptr;
    int rows = m_model->rowCount();
    return rows > 0 && m_model->kind(rows - 1) == EntryKind::SearchAll;
}

} // namespace tarnwick

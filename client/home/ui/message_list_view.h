#pragma once

#include <QListView>
#include <QPersistentModelIndex>

#include <utility>

namespace tarnwick {

class MessageListModel;

// The list of messages itself. Rows are as tall as their kind (message, heading, trailing
// row) and the model places them, so the view never measures its rows one by one: laying out,
// scrolling and painting cost what is on screen, not what is in the mailbox. Return or Space
// opens the row with the keyboard focus; Page Up, Page Down, Home and End land on a message,
// never on a heading.
class MessageListView : public QListView {
    Q_OBJECT
public:
    explicit MessageListView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void doItemsLayout() override;
    void reset() override;

    // The first and last rows the viewport shows now.
    std::pair<int, int> paintedRows() const;

signals:
    void openCurrent();

protected:
    // Everything QListView does with its own measured layout goes straight to
    // QAbstractItemView here, with the rows' places taken from the model: QListView stays the
    // base class for its accessibility, which reads the rows through these functions.
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    QSize viewportSizeHint() const override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    QModelIndexList selectedIndexes() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

private:
    // Rows `first` to `last` together, in viewport coordinates.
    QRect rowRect(int first, int last) const;
    // The nearest row from `row` on, stepping by `step`, that holds a message or draft; -1.
    int recordRowFrom(int row, int step) const;
    // Where a page key lands: the row a viewport away, moved onto a message.
    int pageRow(int from, int direction) const;
    void relayout();

    MessageListModel* m_model = nullptr;
    QPersistentModelIndex m_hover;
};

} // namespace tarnwick

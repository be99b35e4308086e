#pragma once

#include <QLayout>
#include <QList>

namespace tarnwick {

// Lays its items out left to right and wraps them onto further rows, `spacing` apart in
// both directions.
class FlowLayout : public QLayout {
public:
    FlowLayout(int spacing, QWidget* parent);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    enum class Placing { Measure, Place };
    int arrange(const QRect& rect, Placing placing) const;

    QList<QLayoutItem*> m_items;
    int m_gap;
};

} // namespace tarnwick

#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QLayout>

#include <vector>

namespace tarnwick {

// One provider the wizard offers as a shortcut: its name, tooltip, badge colour and the mail
// domain its tile fills in ("" for any other provider).
struct Provider {
    QString name;
    QString tooltip;
    QColor badge;
    QString domain;
};

// Outlook, Gmail, iCloud, Yahoo and Other, in that order.
const std::vector<Provider>& providers();

// A provider tile: a round badge with the name's first letter, then the name.
class ProviderTile : public QAbstractButton {
    Q_OBJECT
public:
    ProviderTile(const Provider& provider, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_badge;
};

// Places its widgets left to right and starts a new row where the width ends.
class FlowLayout : public QLayout {
public:
    FlowLayout(int spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool place) const;
    std::vector<QLayoutItem*> m_items;
};

} // namespace tarnwick

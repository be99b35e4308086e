#pragma once

#include <QAbstractButton>
#include <QColor>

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

} // namespace tarnwick

#pragma once

#include <QLabel>

namespace tarnwick {

// A one-line label that cuts its text with an ellipsis when it does not fit.
class ElidingLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidingLabel(const QString& text, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_full;
};

} // namespace tarnwick

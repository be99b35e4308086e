#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace tarnwick {

// A small turning arc that stands in for a button's label while its work runs.
class BusySpinner : public QWidget {
    Q_OBJECT
public:
    explicit BusySpinner(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {18, 18}; }
    // The arc's colour; without one it takes the palette's button text. A colour of its own
    // holds under a parent's style sheet, which resets the palette of the widgets below it.
    void setColour(QColor colour);
    QColor colour() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_turn;
    int m_angle = 0;
    std::optional<QColor> m_colour;
};

} // namespace tarnwick

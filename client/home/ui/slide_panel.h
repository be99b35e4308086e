#pragma once

#include <QWidget>

namespace tarnwick {

// A panel that slides over the window from the left on a dimmed backdrop; a click on the
// backdrop or Escape closes it.
class SlidePanel : public QWidget {
    Q_OBJECT
public:
    SlidePanel(int panelWidth, QWidget* parent);

    // Puts `content` into the panel (taking it from wherever it was).
    void setContent(QWidget* content);
    void open();
    void close();
    bool isOpen() const { return isVisible(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitParent();

    int m_panelWidth;
    QWidget* m_panel;
};

} // namespace tarnwick

#pragma once

#include "client/actions/action_host.h"

#include <QTimer>
#include <QWidget>

#include <chrono>
#include <deque>

class QLabel;
class QPushButton;
class QToolButton;

namespace tarnwick {

// Brief notices at the bottom of a window, one at a time: confirmations stay 2 seconds,
// failures 4, and a notice with an action stays until it is used or dismissed. Any screen
// can own one; it keeps itself at the bottom centre of its parent.
class NoticeBar : public QWidget {
    Q_OBJECT
public:
    explicit NoticeBar(QWidget* parent);

    // Shows the notice now, or after the current one when it asks to wait its turn.
    void showNotice(Notice notice);
    // Shorter durations for tests.
    void setDurations(std::chrono::milliseconds confirmation, std::chrono::milliseconds failure);

    bool isShowing() const { return m_current.has_value(); }
    QString currentText() const;
    // Uses the current notice's action, as its button does.
    void useAction();
    // Dismisses the current notice; the next one waiting shows.
    void dismiss();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void present(Notice notice);
    void place();

    std::optional<Notice> m_current;
    std::deque<Notice> m_waiting;
    QTimer m_timer;
    QLabel* m_text;
    QPushButton* m_action;
    QToolButton* m_close;
    std::chrono::milliseconds m_confirmation;
    std::chrono::milliseconds m_failure;
};

} // namespace tarnwick

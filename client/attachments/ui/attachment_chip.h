#pragma once

#include <QFrame>

#include <functional>

namespace tarnwick {

// One file: its icon, name and size in a rounded box. A click opens it when an open action is
// given; a small close button removes it when a remove action is given.
class AttachmentChip : public QFrame {
    Q_OBJECT
public:
    AttachmentChip(const QString& name, const QString& type, qint64 size,
                   std::function<void()> open, std::function<void()> remove, QWidget* parent);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_open;
};

} // namespace tarnwick

// The compose window over the window that opened it: sized to it, with the window dimmed.
#include "client/compose/ui/compose_window.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>

namespace tarnwick {
namespace {

constexpr int kMaxWidth = 820;
constexpr int kMaxHeight = 640;
constexpr int kWideWindow = 720;
constexpr int kWideMargin = 32;
constexpr int kVeilAlpha = 66; // 26 % black

QRect dialogGeometry(const QWidget* window) {
    const QRect area = window->geometry();
    const int margin = area.width() >= kWideWindow ? kWideMargin : 0;
    const int width = std::min(kMaxWidth, area.width() - 2 * margin);
    const int height = std::min(kMaxHeight, area.height() - 2 * margin);
    QRect box(0, 0, width, height);
    box.moveCenter(area.center());
    return box;
}

// A black veil over the whole window behind the dialog. It follows the window's size and
// keeps the dialog sized and centred over it.
class Veil : public QWidget {
public:
    Veil(QWidget* window, QWidget* dialog) : QWidget(window), m_dialog(dialog) {
        setObjectName(QStringLiteral("composeVeil"));
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        window->installEventFilter(this);
        setGeometry(window->rect());
        raise();
        show();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QColor(0, 0, 0, kVeilAlpha));
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == parentWidget() && (type == QEvent::Resize || type == QEvent::Move)) {
            setGeometry(parentWidget()->rect());
            if (m_dialog)
                m_dialog->setGeometry(dialogGeometry(parentWidget()));
        }
        return false;
    }

private:
    QPointer<QWidget> m_dialog;
};

} // namespace

Compose* openCompose(MailStore& store, QWidget* parent, std::optional<Record> draft,
                     std::optional<Record> preset) {
    QWidget* window = parent ? parent->window() : nullptr;
    auto* compose = new Compose(store, std::move(draft), std::move(preset), window);
    if (window) {
        QPointer<Veil> veil = new Veil(window, compose);
        QObject::connect(compose, &QObject::destroyed, window, [veil] { delete veil.data(); });
        compose->setGeometry(dialogGeometry(window));
    }
    compose->open();
    return compose;
}

} // namespace tarnwick

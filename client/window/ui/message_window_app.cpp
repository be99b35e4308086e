#include "client/window/ui/message_window_app.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tarnwick {

int runMessageWindow(const MessageWindowArguments& arguments) {
    const Record& message = arguments.message;
    QWidget window;
    QString subject = message.text(u"subject");
    window.setWindowTitle(subject.isEmpty() ? QStringLiteral("Tarnwick") : subject);
    window.resize(760, 640);
    auto* layout = new QVBoxLayout(&window);
    auto* heading = new QLabel(subject, &window);
    heading->setWordWrap(true);
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    font.setBold(true);
    heading->setFont(font);
    layout->addWidget(heading);
    layout->addWidget(new QLabel(message.text(u"sender"), &window));
    auto* body = new QPlainTextEdit(message.text(u"body"), &window);
    body->setReadOnly(true);
    layout->addWidget(body, 1);
    window.show();
    return QApplication::exec();
}

} // namespace tarnwick

#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

namespace tarnwick {

// How the button that says yes looks: filled in the accent colour, or in the error colour
// for a step that cannot be taken back.
enum class YesLook { Accent, Danger };

// A question with a title, a body that wraps at 420 points, and two answers: no, then yes.
struct Question {
    QString title;
    QString body;
    QString no;
    QString yes;
    YesLook look = YesLook::Accent;
};

// Asks over `parent`; true only when the user chose the yes button. Closing the dialog in any
// other way (Escape, the window's close button, the parent going away) answers no.
QCoro::Task<bool> ask(QWidget* parent, Question question);

} // namespace tarnwick

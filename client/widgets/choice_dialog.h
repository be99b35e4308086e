#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

class QWidget;

namespace tarnwick {

// A modal question with a few answers, laid out left to right as given.
struct Choice {
    QString title;
    QString text;
    QStringList answers;
    int emphasised = -1; // the answer drawn as the default button, if any
};

// Shows the question over `parent` and returns the index of the chosen answer, or -1 when the
// dialog was closed without one. The first answer must be the one that changes nothing:
// Escape chooses it.
QCoro::Task<int> askChoice(QWidget* parent, Choice choice);

} // namespace tarnwick

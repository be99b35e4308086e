#pragma once

#include "client/base/record.h"

#include <QWidget>

#include <functional>

namespace tarnwick {

class MailStore;

enum class Folding { Folded, Expanded };

// The other messages of the conversation under the header: the newest three, or all of them
// once "Show all" was pressed. A click on a row opens that message.
class Conversation : public QWidget {
    Q_OBJECT
public:
    Conversation(MailStore& store, const Record& message, Folding folding,
                 std::function<void()> onExpand, QWidget* parent);

    // Texts of one row, as shown.
    struct RowTexts {
        QString who;
        QString snippet;
        QString time;
    };
    static RowTexts rowTexts(const Record& message);
    static QString heading(qsizetype count);

private:
    QWidget* buildRow(const Record& message);

    MailStore& m_store;
};

} // namespace tarnwick

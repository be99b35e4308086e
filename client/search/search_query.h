#pragma once

#include <QString>
#include <QStringList>

namespace tarnwick {

// A parsed search text; immutable once built.
struct SearchQuery {
    QStringList terms;   // free words and phrases: each must occur somewhere in the message
    QStringList from;    // each must occur in the sender
    QStringList to;      // each must occur in the recipients or copy recipients
    QStringList subject; // each must occur in the subject
    bool hasAttachment = false;
    bool unread = false;
    bool flagged = false;

    bool isEmpty() const {
        return terms.isEmpty() && from.isEmpty() && to.isEmpty() && subject.isEmpty() &&
               !hasAttachment && !unread && !flagged;
    }
};

} // namespace tarnwick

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

    // Reads free words, "quoted phrases", from:, to:, cc:, subject:, has:attachment,
    // is:unread and is:flagged (or is:starred). Keys are read in any letter case; every value
    // is normalised as the texts it is compared with.
    static SearchQuery parse(const QString& text);

    bool isEmpty() const {
        return terms.isEmpty() && from.isEmpty() && to.isEmpty() && subject.isEmpty() &&
               !hasAttachment && !unread && !flagged;
    }
};

} // namespace tarnwick

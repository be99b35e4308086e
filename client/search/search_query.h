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

// Every word of `earlier` is part of a word of `later` in the same field: a message whose texts
// hold the words of `later` holds those of `earlier`.
bool wordsNarrow(const SearchQuery& earlier, const SearchQuery& later);

// Every message `later` matches is matched by `earlier` too: the words narrow and `later` keeps
// each of the switches `earlier` has.
bool narrowsSearch(const SearchQuery& earlier, const SearchQuery& later);

} // namespace tarnwick

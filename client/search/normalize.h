#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tarnwick {

// The form in which search texts and queries are compared: full Unicode lower case, Arabic
// diacritics and tatweel removed, the variants of alef, yeh, heh and waw folded to their plain
// letters, white space trimmed at both ends.
QString normalizeSearch(const QString& text);

// The same over UTF-8, appended to `out`. Haystacks are built with it: it reads the records'
// UTF-8 without converting to UTF-16 and lower-cases through a table built once.
void appendNormalized(QByteArrayView utf8, QByteArray& out);

// The byte length of the first `units` UTF-16 code units of a UTF-8 text (a character
// outside the Basic Multilingual Plane counts as two, and is never split).
qsizetype utf8PrefixOfUtf16Units(QByteArrayView utf8, qsizetype units);

} // namespace tarnwick

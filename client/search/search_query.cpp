#include "client/search/search_query.h"

#include "client/search/normalize.h"

#include <QRegularExpression>

#include <algorithm>

namespace tarnwick {
namespace {

// A key with a quoted value (from:"Ann Lee"), a quoted phrase, or any run without white space.
const QRegularExpression& tokenPattern() {
    static const QRegularExpression pattern(QStringLiteral(R"re((?:[A-Za-z0-9_]+:)?"[^"]*"|\S+)re"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

struct Token {
    QString key;   // lower case; empty when the token has none
    QString value; // normalised, without its surrounding quotes
};

Token splitToken(const QString& token) {
    const qsizetype colon = token.indexOf(u':');
    QString key = colon > 0 ? token.left(colon).toLower() : QString();
    QString value = colon > 0 ? token.mid(colon + 1) : token;
    if (value.size() > 1 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    return {key, normalizeSearch(value)};
}

void addFreeTerm(SearchQuery& query, QString token) {
    QString term = normalizeSearch(token.remove(u'"'));
    if (!term.isEmpty())
        query.terms.append(term);
}

// True when the key takes the value itself; otherwise the token is a free term.
bool applyKey(SearchQuery& query, const Token& token) {
    if (token.key == u"from")
        query.from.append(token.value);
    else if (token.key == u"to" || token.key == u"cc")
        query.to.append(token.value);
    else if (token.key == u"subject")
        query.subject.append(token.value);
    else if (token.key == u"has" && token.value.startsWith(u"attach"))
        query.hasAttachment = true;
    else if (token.key == u"is" && token.value == u"unread")
        query.unread = true;
    else if (token.key == u"is" && (token.value == u"flagged" || token.value == u"starred"))
        query.flagged = true;
    else
        return false;
    return true;
}

} // namespace

SearchQuery SearchQuery::parse(const QString& text) {
    SearchQuery query;
    auto tokens = tokenPattern().globalMatch(text);
    while (tokens.hasNext()) {
        const QString token = tokens.next().captured();
        const Token parts = splitToken(token);
        if (parts.value.isEmpty())
            continue;
        if (!applyKey(query, parts))
            addFreeTerm(query, token);
    }
    return query;
}

namespace {

// Every earlier word occurs inside some later word of the same list.
bool wordsNarrow(const QStringList& earlier, const QStringList& later) {
    return std::all_of(earlier.begin(), earlier.end(), [&](const QString& word) {
        return std::any_of(later.begin(), later.end(),
                           [&](const QString& longer) { return longer.contains(word); });
    });
}

} // namespace

bool wordsNarrow(const SearchQuery& earlier, const SearchQuery& later) {
    return wordsNarrow(earlier.terms, later.terms) && wordsNarrow(earlier.from, later.from) &&
           wordsNarrow(earlier.to, later.to) && wordsNarrow(earlier.subject, later.subject);
}

bool narrowsSearch(const SearchQuery& earlier, const SearchQuery& later) {
    return wordsNarrow(earlier, later) && (!earlier.hasAttachment || later.hasAttachment) &&
           (!earlier.unread || later.unread) && (!earlier.flagged || later.flagged);
}

} // namespace tarnwick

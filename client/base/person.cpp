#include "client/base/person.h"

#include <QRegularExpression>

namespace tarnwick {
namespace {

// A display name, optionally quoted, then an address in angle brackets: the whole text.
const QRegularExpression& namedAddress() {
    static const QRegularExpression pattern(
        QStringLiteral(R"re(^\s*"?([^"<]*?)"?\s*<([^<>\s]+)>\s*$)re"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// A display name in double quotes that may hold escaped quotes or backslashes (\" and \\),
// then an address in angle brackets: the whole text.
const QRegularExpression& quotedNamedAddress() {
    static const QRegularExpression pattern(
        QStringLiteral(R"re(^\s*"((?:[^"\\]|\\.)*)"\s*<([^<>\s]+)>\s*$)re"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// The name between the quotes with \" and \\ read as the character they stand for.
QString unescapedName(const QString& name) {
    QString plain;
    plain.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const bool escape = name[i] == u'\\' && i + 1 < name.size() &&
                            (name[i + 1] == u'"' || name[i + 1] == u'\\');
        plain.append(escape ? name[++i] : name[i]);
    }
    return plain;
}

// A comma followed by an even number of double quotes up to the end: outside any quotes.
const QRegularExpression& addressSeparator() {
    static const QRegularExpression pattern(QStringLiteral(R"re(,(?=(?:[^"]*"[^"]*")*[^"]*$))re"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

} // namespace

QString Person::toString() const {
    if (!name.isEmpty() && !address.isEmpty())
        return name + QStringLiteral(" <") + address + u'>';
    return name.isEmpty() ? address : name;
}

Person parsePerson(const QString& text) {
    const QString trimmed = text.trimmed();
    QRegularExpressionMatch match = quotedNamedAddress().match(trimmed);
    const bool quoted = match.hasMatch();
    if (!quoted)
        match = namedAddress().match(trimmed);
    if (match.hasMatch()) {
        const QString name = match.captured(1).trimmed();
        Person person{quoted ? unescapedName(name) : name, match.captured(2).trimmed()};
        if (person.name == person.address)
            person.name.clear();
        return person;
    }
    if (trimmed.contains(u'@') && !trimmed.contains(u' '))
        return {QString(), trimmed};
    return {trimmed, QString()};
}

QList<Person> parsePeople(const QString& text) {
    QList<Person> people;
    for (const QString& piece : text.split(addressSeparator())) {
        Person person = parsePerson(piece);
        if (!person.name.isEmpty() || !person.address.isEmpty())
            people.append(person);
    }
    return people;
}

} // namespace tarnwick

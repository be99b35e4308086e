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
    const QRegularExpressionMatch match = namedAddress().match(trimmed);
    if (match.hasMatch()) {
        Person person{match.captured(1).trimmed(), match.captured(2).trimmed()};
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

#pragma once

#include <QList>
#include <QString>

namespace tarnwick {

// One person of an address text: a display name, an address, or both ("" when missing).
struct Person {
    QString name;
    QString address;

    // One line for the person: the name when there is one, else the address.
    QString label() const { return name.isEmpty() ? address : name; }
    // Name <address>, the name alone, or the address alone. Names are not quoted.
    QString toString() const;
};

// Ann Lee <ann@example.com>, "Lee, Ann" <ann@example.com>, <ann@example.com>, ann@example.com,
// or a bare name.
Person parsePerson(const QString& text);

// The people of a comma-separated list; a comma inside a quoted name does not separate.
QList<Person> parsePeople(const QString& text);

} // namespace tarnwick

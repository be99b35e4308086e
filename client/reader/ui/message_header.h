#pragma once

#include "client/base/person.h"
#include "client/base/record.h"
#include "client/compose/reply_preset.h" // ownAddresses

#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>

class TestReader;

namespace tarnwick {

class MailStore;

// The time and account chip beside the sender block in wide windows, under it in narrow ones.
enum class HeaderLayout { TimeBeside, TimeBelow };

// The message header: subject, sender, recipients, time and the mailbox's chip. A click on the
// people opens a menu to find mail with one of them, write to them or copy their address.
class MessageHeader : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const QString&)> findMailWith; // absent in message windows
        std::function<void(const QString&)> writeTo;
        std::function<void(const QString&)> copy;
    };

    // One entry of the person menu.
    struct MenuEntry {
        enum class Kind { Find, Write, Copy };
        Kind kind;
        QString title;
        QString subtitle;
        QString address;
    };

    MessageHeader(Record message, QSet<QString> own, Hooks hooks, HeaderLayout layout,
                  QWidget* parent);

    // The person menu's entries, in order; the divider follows the "find" entries.
    QList<MenuEntry> menuEntries() const;

private:
    friend class ::TestReader; // its tests reach these directly

    // The people of the message other than the user, each once, in header order.
    static QList<Person> otherPeople(const Record& message, const QSet<QString>& own);
    QList<Person> otherPeople() const { return otherPeople(m_message, m_own); }
    void personMenu(QPoint globalPosition);
    QWidget* buildPeopleBlock();
    QWidget* buildTimeBlock(HeaderLayout layout);
    void run(const MenuEntry& entry);
    bool eventFilter(QObject* watched, QEvent* event) override;

    Record m_message;
    QSet<QString> m_own;
    Hooks m_hooks;
    QWidget* m_peopleBlock = nullptr;
};

} // namespace tarnwick

#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QPainter;
class QRectF;

namespace tarnwick {

enum class Icon : char16_t;

// One or two letters for a person: the first characters of the first two words of the name,
// else the address's first character, else "?".
QString initials(const QString& name, const QString& address);

namespace internal {
// A hash of the lower-cased text that never changes between runs (abc → 96354).
int stableHash(const QString& text);
} // namespace internal

struct AvatarColorPair {
    QColor background;
    QColor foreground;
};
// The avatar colours for a key (an address or a name), in the current palette's brightness.
AvatarColorPair avatarColors(const QString& key);

// A mailbox's colour: by its slot among the user's mailboxes, else by the address's hash.
QColor accountColor(const QString& address);

// Paints a person's avatar circle into `box`.
void paintAvatar(QPainter& painter, const QRectF& box, const QString& name, const QString& address);

// A person's round avatar with initials.
class Avatar : public QWidget {
    Q_OBJECT
public:
    Avatar(const QString& name, const QString& address, int size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    QString m_address;
};

// A mailbox shown as a pill: a dot and the address, in the mailbox's colour.
class AccountChip : public QWidget {
    Q_OBJECT
public:
    explicit AccountChip(const QString& address, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_address;
};

// A menu line: a muted icon, a title and an optional faint subtitle under it.
class MenuLine : public QWidget {
    Q_OBJECT
public:
    MenuLine(Icon icon, const QString& title, const QString& subtitle, QWidget* parent = nullptr);
};

} // namespace tarnwick

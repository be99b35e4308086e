#pragma once

#include "client/widgets/icons.h"

#include <QAbstractButton>
#include <QColor>
#include <optional>

class QLabel;

namespace tarnwick {

// How a sidebar row's count looks: strong (accent, bold) or quiet (faint).
enum class CountStyle { Strong, Quiet };

// Everything one sidebar row shows.
struct NavEntry {
    QString key; // identifies the row across redraws
    std::optional<Icon> icon;
    std::optional<Icon> selectedIcon;
    std::optional<QColor> leadingDot; // a mailbox's colour dot instead of the icon
    QString label;
    QString tooltip;
    QString error;
    int count = 0;
    CountStyle countStyle = CountStyle::Strong;
    bool selected = false;
    int indent = 0;
    std::optional<bool> expanded; // a group's heading: whether the group's rows show

    bool operator==(const NavEntry& other) const = default;
};

// One row of the sidebar, 34 high: accent bar and background when selected, icon or dot,
// label, error mark, an optional trailing control and the count. A button, so the keyboard
// reaches it with Tab and uses it with Space.
class NavItem : public QAbstractButton {
    Q_OBJECT
public:
    explicit NavItem(const NavEntry& entry, QWidget* parent = nullptr);

    void setEntry(const NavEntry& entry);
    const NavEntry& entry() const { return m_entry; }
    // A control drawn at the right, before the count (for example a folder-list toggle).
    void setTrailing(QWidget* trailing);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect errorRect() const;
    int trailingRight() const;

    NavEntry m_entry;
    bool m_entrySet = false;
    QWidget* m_trailing = nullptr;
    bool m_hovered = false;
};

// A section heading of the sidebar, 26 high, with optional controls at its right.
class SectionLabel : public QWidget {
    Q_OBJECT
public:
    SectionLabel(const QString& text, QList<QWidget*> trailing, QWidget* parent = nullptr);
};

} // namespace tarnwick

#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace tarnwick {

// A fixed text looked for in many others. On x86-64 it compares 16 or 32 positions at once
// (first and last byte of the needle, then the rest), which keeps a keystroke's scan of every
// message's search text within one frame; elsewhere it falls back to memmem.
class Substring {
public:
    explicit Substring(QByteArray needle) : m_needle(std::move(needle)) {}

    bool isIn(QByteArrayView haystack) const;
    QByteArrayView bytes() const { return m_needle; }

private:
    QByteArray m_needle;
};

} // namespace tarnwick

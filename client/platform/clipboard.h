/*
 * The system clipboard, for copying text.
 */
#pragma once

#include <QString>

namespace tarnwick {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString& text) = 0;
};

} // namespace tarnwick

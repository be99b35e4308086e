#pragma once

#include "client/base/record.h"

#include <QWidget>

namespace tarnwick {

class MailStore;

// The translated message in place of its body: who translated it into which language, the
// translated subject and body, and "Show original".
class Translation : public QWidget {
    Q_OBJECT
public:
    Translation(MailStore& store, Record message, QWidget* parent);

    // The page the body view is given: the translated HTML, the plain text made into a
    // right-to-left page for those languages, or nothing.
    static std::optional<QString> bodyHtml(const Record& message);
};

} // namespace tarnwick

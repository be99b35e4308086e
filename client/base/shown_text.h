#pragma once

#include <QCoreApplication>
#include <QString>

namespace tarnwick {

// Texts that code below the screens keeps as constants (they double as keys, as exception
// texts and as what tests expect) stay in English there and are marked for translation with
// QT_TRANSLATE_NOOP in this context; a screen translates one where it shows it. A text that
// is not in the translation (a service's own sentence) is shown as it is.
inline constexpr const char* textsContext = "texts";

inline QString shownText(const QString& text) {
    return QCoreApplication::translate(textsContext, text.toUtf8().constData());
}

} // namespace tarnwick

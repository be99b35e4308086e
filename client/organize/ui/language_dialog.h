#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace tarnwick {

class MailStore;

// The translation languages, favourites first, each with a star that adds it to the
// favourites or removes it; the default language is marked. Yields the language chosen (a
// click, or Space or Return on its row), or nothing when cancelled.
QCoro::Task<std::optional<QString>>
pickLanguage(QWidget* parent, MailStore& store,
             QString title = QCoreApplication::translate("LanguageDialog", "Translate to"));

} // namespace tarnwick

#pragma once

#include "client/base/record.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

namespace tarnwick {

class MailStore;

// The languages a message can be translated into, by the English names the service and the
// preferences use, in the order the language dialog lists them.
const QStringList& translationLanguages();

// Right to left for the languages written that way, left to right for every other name.
Qt::LayoutDirection languageDirection(const QString& language);

// Whether the reader offers to summarise the message: long or formatted mail that the user
// received and that is held on the device.
bool worthSummarizing(const Record& message);

// Summaries and translations are asked of the service on the user's request and kept on the
// message record; a failure is kept there too ("summary_error", "translation_error"), so these
// never fail to their caller.
namespace Organizing {

// Summarises the message, in the language of the translation shown, if any.
QCoro::Task<> summarize(MailStore& store, qint64 id);
// Shows the message in `language`, asking the service only when that translation is not held.
QCoro::Task<> translate(MailStore& store, qint64 id, QString language);
void showOriginal(MailStore& store, qint64 id);
// Adds the language to the favourites, or removes it when it is one; fails as the save does.
QCoro::Task<> toggleFavouriteLanguage(MailStore& store, QString language);
// Folds or unfolds the summaries of every message; the choice is kept on this device.
QCoro::Task<> foldSummaries(MailStore& store, bool folded);

} // namespace Organizing
} // namespace tarnwick

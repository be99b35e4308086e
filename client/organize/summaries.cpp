/*
 * Asks the service for summaries and translations of held messages and keeps each result, or the
 * failure's sentence, on the message record. Each request calls store.changed() before and after,
 * so views can show the busy flag and then the outcome. The "summarizing" and "translating" keys
 * mark a request in flight and make a repeated call for the same message return at once. Alongside
 * these are the fixed language list and its writing direction, the test for offering a summary,
 * the favourite-language toggle saved through the preferences, and the summary fold state written
 * to the device vault.
 */
#include "client/organize/summaries.h"
#include "client/views/visible_list.h"

#include "client/base/message_facts.h"
#include "client/base/vault_keys.h"
#include "client/organize/preferences.h"
#include "client/platform/secure_store.h"
#include "client/service/endpoints.h"
#include "client/service/errors.h"
#include "client/service/service_json.h"
#include "client/store/mail_store.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tarnwick {

namespace {

// Mail shorter than this reads quickly enough without a summary.
constexpr qsizetype longBody = 700;

// Fallback sentences, used when the failure is not an AccountError.
QString couldNotSummarise() {
    return QCoreApplication::translate("Summaries", "Could not summarise this message. Try again.");
}

QString couldNotTranslate() {
    return QCoreApplication::translate("Summaries", "Could not translate this message. Try again.");
}

// Puts the message id in the path and, only when a body is given, the body as compact JSON.
Request messageRequest(qint64 id, std::optional<QJsonObject> body) {
    Request request;
    request.pathValues << QString::number(id);
    if (body)
        request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    return request;
}

// The failure's sentence for the user: the service's own, else the fallback.
QString sentenceOf(std::exception_ptr failure, const QString& fallback) {
    // Rethrowing is the way to test the stored exception's type; anything but an AccountError gets
    // the fallback.
    try {
        std::rethrow_exception(failure);
    } catch (const AccountError& error) {
        return error.message();
    } catch (...) {
        return fallback;
    }
}

// When the reply lacks "text" or "language", "translation_text" falls back to "translation" and
// the language falls back to the requested one; the translation is then shown at once.
void storeTranslation(Record& message, const Record& reply, const QString& requested) {
    message.setText("translation", reply.text("translation"));
    message.setText("translation_subject", reply.text("subject"));
    message.setText("translation_text",
                    reply.contains("text") ? reply.text("text") : reply.text("translation"));
    message.setText("translation_html", reply.text("html"));
    message.setText("translated_summary", reply.text("summary"));
    message.setText("translation_language",
                    reply.contains("language") ? reply.text("language") : requested);
    message.setBool("show_translation", true);
}

} // namespace

const QStringList& translationLanguages() {
    static const QStringList languages{
        "Arabic",  "Chinese",   "Danish",  "Dutch",      "English",    "French",   "German",
        "Greek",   "Hebrew",    "Hindi",   "Indonesian", "Italian",    "Japanese", "Korean",
        "Kurdish", "Norwegian", "Persian", "Polish",     "Portuguese", "Romanian", "Russian",
        "Spanish", "Swedish",   "Turkish", "Ukrainian",  "Urdu"};
    return languages;
}

Qt::LayoutDirection languageDirection(const QString& language) {
    static const QStringList rightToLeft{"Arabic", "Hebrew", "Kurdish", "Persian", "Urdu"};
    return rightToLeft.contains(language) ? Qt::RightToLeft : Qt::LeftToRight;
}

bool worthSummarizing(const Record& message) {
    // Live messages and sent mail are never offered a summary.
    if (message.isTrue("live") || isSent(message))
        return false;
    // For example, a 701-character body qualifies, while a 700-character one qualifies only when
    // has_html is set.
    return message.text("body").size() > longBody || message.isTrue("has_html");
}

namespace Organizing {

QCoro::Task<> summarize(MailStore& store, qint64 id) {
    std::optional<Record> found = findMessage(store, id);
    // An unknown id, or a summary already in flight for this message, makes the call a no-op.
    if (!found || found->isTrue("summarizing"))
        co_return;
    Record message = *found;
    message.setBool("summarizing", true);
    // Clears the old failure so the reader shows progress instead of the previous error.
    message.remove("summary_error");
    store.changed();
    // With a translation shown, the summary is asked in that language and kept under
    // "translated_summary"; otherwise no body is sent and the result goes to "summary".
    const QString language =
        message.isTrue("show_translation") ? message.text("translation_language") : QString();
    std::exception_ptr failure;
    try {
        std::optional<QJsonObject> body;
        if (!language.isEmpty())
            body = QJsonObject{{QStringLiteral("language"), language}};
        Request request = messageRequest(id, body);
        Record reply =
            MailboxApi::json(co_await store.call(endpoints::messageSummary, std::move(request)));
        message.setText(language.isEmpty() ? Key("summary") : Key("translated_summary"),
                        reply.text("summary"));
    } catch (...) {
        // Catching into failure lets the one cleanup below run after both success and failure, so
        // "summarizing" is always removed.
        failure = std::current_exception();
    }
    if (failure)
        message.setText("summary_error", sentenceOf(failure, couldNotSummarise()));
    // Removing the flag lets later requests for this message through.
    message.remove("summarizing");
    store.changed();
}

QCoro::Task<> translate(MailStore& store, qint64 id, QString language) {
    std::optional<Record> found = findMessage(store, id);
    // "translating" holds the requested language; any translation in flight blocks a new one, even
    // one into another language.
    if (!found || found->contains("translating"))
        co_return;
    Record message = *found;
    // A held translation is reused only when it is in the same language and has both its text and
    // its HTML; it is then just shown again.
    if (message.text("translation_language") == language && message.contains("translation") &&
        message.contains("translation_html")) {
        message.setBool("show_translation", true);
        store.changed();
        co_return;
    }
    message.setText("translating", language);
    message.remove("translation_error");
    store.changed();
    std::exception_ptr failure;
    try {
        QJsonObject body;
        body.insert(QStringLiteral("language"), language);
        Request request = messageRequest(id, body);
        Record reply =
            MailboxApi::json(co_await store.call(endpoints::messageTranslate, std::move(request)));
        storeTranslation(message, reply, language);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        message.setText("translation_error", sentenceOf(failure, couldNotTranslate()));
    // Cleared on both paths, as in summarize, so a new translation can be asked for.
    message.remove("translating");
    store.changed();
}

void showOriginal(MailStore& store, qint64 id) {
    if (std::optional<Record> message = findMessage(store, id)) {
        message->setBool("show_translation", false);
        store.changed();
    }
}

QCoro::Task<> toggleFavouriteLanguage(MailStore& store, QString language) {
    QStringList favourites = favouriteLanguages(store);
    // removeAll returns how many it removed; zero means the language was not a favourite, so it is
    // appended at the end of the list.
    if (!favourites.removeAll(language))
        favourites << language;
    QJsonObject changes;
    // The whole new list is sent under "translate_languages".
    changes.insert(QStringLiteral("translate_languages"), QJsonArray::fromStringList(favourites));
    co_await savePreferences(store, std::move(changes));
}

QCoro::Task<> foldSummaries(MailStore& store, bool folded) {
    // Set and announced before the write, so the view folds at once; the vault keeps it as "1" or
    // "0".
    store.summaryFolded = folded;
    store.changed();
    try {
        co_await MailStore::vault().write(vaultKeys::summaryFolded,
                                          folded ? QStringLiteral("1") : QStringLiteral("0"));
    } catch (...) {
        // The folding still holds for this run; it is only not remembered.
    }
}

} // namespace Organizing
} // namespace tarnwick

// A message's summary and its translation. The summary is extractive: the service picks the
// message's own sentences that best cover its content. Translation runs Apertium on the
// service's computer. Both work on a copy of the message taken in a short transaction, so
// the database is never held while the translator runs.
#include "api/routes.h"

#include "assist/html_text.h"
#include "assist/summary.h"
#include "assist/translator.h"
#include "http/api_error.h"
#include "http/json_io.h"
#include "http/route_guard.h"
#include "util/text_util.h"

#include <future>
#include <semaphore>

namespace tarnwick::service {

namespace {

constexpr const char* kLanguageKey = "language";
constexpr const char* kSummaryKey = "summary";
// Enough of the message to tell its language, cut at a blank.
constexpr std::size_t kSampleBytes = 1200;

// Requests that translate at the same time: each runs several pipelines of a dozen
// processes, and the service's other work shares the same cores.
constexpr std::ptrdiff_t kTranslationsAtOnce = 2;

// Holds one of the translation places for a request, waiting at most until its deadline.
class TranslationPlace {
public:
    explicit TranslationPlace(Deadline deadline) {
        if (!places().try_acquire_until(deadline)) {
            throw ApiError(503, "The translator is busy. Try again.");
        }
    }
    TranslationPlace(const TranslationPlace&) = delete;
    TranslationPlace& operator=(const TranslationPlace&) = delete;
    ~TranslationPlace() { places().release(); }

private:
    static std::counting_semaphore<kTranslationsAtOnce>& places() {
        static std::counting_semaphore<kTranslationsAtOnce> free(kTranslationsAtOnce);
        return free;
    }
};

struct MessageText {
    std::string subject;
    std::string text; // the plain text, or the text of the HTML when there is none
    std::string html;
};

MessageText loadMessage(ServiceContext& context, std::int64_t userId, std::int64_t id) {
    Transaction tx(context.db);
    auto row = tx.query("SELECT subject, body, html FROM messages WHERE user_id = ? AND id = ?",
                        userId, id);
    if (!row.step()) {
        throw ApiError(404, "Message not found.");
    }
    MessageText message{row.text(0), row.text(1), row.text(2)};
    if (trim(message.text).empty() && !message.html.empty()) {
        message.text = htmlToText(message.html);
    }
    return message;
}

// The "language" of the body: absent or "" means none; the summary request may have no
// body at all.
std::optional<std::string> requestedLanguage(const httplib::Request& req) {
    if (trim(req.body).empty()) {
        return std::nullopt;
    }
    const nlohmann::json body = requireJsonObject(req);
    if (!body.contains(kLanguageKey) || body[kLanguageKey].is_null()) {
        return std::nullopt;
    }
    if (!body[kLanguageKey].is_string()) {
        throw ApiError(400, "\"language\" must be the name of a language, such as Spanish.");
    }
    std::string language = trim(body[kLanguageKey].get<std::string>());
    return language.empty() ? std::nullopt : std::optional<std::string>(std::move(language));
}

std::string languageSample(const MessageText& message) {
    std::string sample = message.subject + "\n" + message.text;
    if (sample.size() <= kSampleBytes) {
        return sample;
    }
    const std::size_t blank = sample.find_last_of(" \n\t", kSampleBytes);
    sample.resize(blank == std::string::npos ? kSampleBytes : blank);
    return sample;
}

Translator translator() {
    return Translator(translation_setup::program, translation_setup::dataDirectory);
}

void summary(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
             std::int64_t userId) {
    const std::int64_t id = pathId(req, 1);
    const auto language = requestedLanguage(req);
    const MessageText message = loadMessage(context, userId, id);
    std::string text = bulletList(summarize(message.subject, message.text));
    if (text.empty()) {
        throw ApiError(422, "This message has no text to summarise.");
    }
    nlohmann::json reply = nlohmann::json::object();
    if (language) {
        const Deadline deadline =
            std::chrono::steady_clock::now() + translation_setup::summaryBudget;
        const TranslationPlace place(deadline);
        const Translator engine = translator();
        const Direction direction =
            engine.chooseDirection(languageSample(message), *language, deadline);
        text = tidyBulletList(engine.translate(direction, text, TextFormat::Plain, deadline));
        reply[kLanguageKey] = direction.to;
    }
    reply[kSummaryKey] = std::move(text);
    sendJson(res, 200, reply);
}

void translate(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
               std::int64_t userId) {
    const std::int64_t id = pathId(req, 1);
    const auto language = requestedLanguage(req);
    if (!language) {
        throw ApiError(400, "Say which \"language\" to translate into.");
    }
    const MessageText message = loadMessage(context, userId, id);
    const Deadline deadline =
        std::chrono::steady_clock::now() + translation_setup::translationBudget;
    const TranslationPlace place(deadline);
    const Translator engine = translator();
    const Direction direction =
        engine.chooseDirection(languageSample(message), *language, deadline);
    const auto run = [&](const std::string& text, TextFormat format) {
        return std::async(std::launch::async, [&engine, &direction, &text, format, deadline] {
            return engine.translate(direction, text, format, deadline);
        });
    };
    // Each part is its own child process; they run side by side.
    const std::string summaryText = bulletList(summarize(message.subject, message.text));
    auto subject = run(message.subject, TextFormat::Plain);
    auto text = run(message.text, TextFormat::Plain);
    auto html = run(message.html, TextFormat::Html);
    auto summarised = run(summaryText, TextFormat::Plain);
    nlohmann::json reply = {{kLanguageKey, direction.to},
                            {"from", direction.from},
                            {"subject", subject.get()},
                            {"html", html.get()},
                            {kSummaryKey, tidyBulletList(summarised.get())}};
    reply["text"] = text.get();
    reply["translation"] = reply["text"];
    sendJson(res, 200, reply);
}

} // namespace

void registerAssistantRoutes(httplib::Server& server, ServiceContext& context) {
    server.Post(R"(/api/native/messages/(\d+)/summary/)", userRoute(context, summary));
    server.Post(R"(/api/native/messages/(\d+)/translate/)", userRoute(context, translate));
}

} // namespace tarnwick::service

/*
 * Produces a reproducible synthetic mailbox from a seed: a Mersenne Twister drives all choices, so
 * the same seed and count give the same messages. Generator keeps the random engine, a 5,000-word
 * made-up vocabulary and an exponential distribution, and builds names, address lists, subjects
 * and bodies from fixed word tables. generateMessages writes every message as an object into a
 * single JSON array text and parses that text once with rowsFromJson. Records therefore come out
 * of the same JSON parsing path that ordinary data goes through.
 */
#include "bench/search/mail_generator.h"

#include "client/base/record_data.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <random>

namespace tarnwick::bench {
namespace {

const std::array<const char*, 24> kFirst{"Ann",   "Bob",    "Carla", "David",  "Emma",  "Farid",
                                         "Grace", "Hassan", "Ines",  "Jonas",  "Karim", "Laura",
                                         "Mona",  "Nils",   "Omar",  "Paula",  "Quinn", "Rania",
                                         "Sven",  "Tariq",  "Ute",   "Viktor", "Wafa",  "Yusuf"};
const std::array<const char*, 16> kLast{
    "Lee",    "Martin", "Haddad", "Schmidt", "Nasser", "Okafor", "Rossi",  "Dubois",
    "Khalil", "Novak",  "Berg",   "Saleh",   "Moreau", "Weber",  "Farouk", "Lindqvist"};
const std::array<const char*, 6> kDomains{"example.com", "mail.test", "corp.example",
                                          "uni.example", "shop.test", "news.example"};
const std::array<const char*, 3> kMailboxes{"me@tarnwick.test", "work@corp.example",
                                            "old@mail.test"};
const std::array<const char*, 20> kSubjectWords{"Quarterly", "report", "Invoice", "Meeting",
                                                "notes",     "Re:",    "Fwd:",    "Project",
                                                "update",    "Lunch",  "Friday",  "Budget",
                                                "review",    "Travel", "plans",   "Weekly",
                                                "summary",   "Order",  "shipped", "Welcome"};
const std::array<const char*, 48> kWords{
    "the",      "and",      "please",    "find",     "attached", "invoice",  "meeting",  "tomorrow",
    "project",  "schedule", "quarterly", "report",   "numbers",  "budget",   "thanks",   "regards",
    "customer", "delivery", "order",     "shipping", "account",  "password", "security", "update",
    "review",   "draft",    "proposal",  "contract", "signed",   "payment",  "received", "office",
    "holiday",  "travel",   "flight",    "hotel",    "booking",  "confirm",  "agenda",   "minutes",
    "team",     "launch",   "product",   "release",  "feedback", "survey",   "results",  "weekly"};
// Arabic sentences, some with diacritics and hamza forms, as real mail has them.
const std::array<const char*, 4> kArabic{"مرحبا بكم في الاجتماع الأسبوعي للفريق يوم الخميس",
                                         "نرجو تأكيد الحضور إلى الاجتماع قبل نهاية الأسبوع",
                                         "شُكْرًا جَزِيلًا عَلَى الرِّسَالَةِ "
                                         "وَالمَعْلُومَاتِ المُفِيدَةِ",
                                         "تم إرسال الفاتورة إلى قسم المحاسبة للمراجعة"};

const std::array<const char*, 24> kCommon{
    "the", "and",  "to", "of",   "a",  "in", "is", "for",  "that", "we", "you", "it",
    "on",  "with", "as", "this", "be", "at", "by", "have", "from", "or", "our", "will"};
const std::array<const char*, 16> kSyllables{"ka", "lo",  "mer", "tin", "sa", "ve", "dor", "pa",
                                             "ri", "gen", "tu",  "bel", "no", "xi", "fra", "um"};

// Most words of real mail are rare: a large vocabulary drawn with a Zipf-like law.
std::vector<QByteArray> makeVocabulary(int size) {
    std::vector<QByteArray> words;
    for (int i = 0; i < size; ++i) {
        QByteArray word;
        // Each base-16 digit of i + 1, lowest first, picks a syllable: i = 0 gives "lo", i = 15 (n
        // = 16) gives "kalo", and i = 16 (n = 17) gives "lolo". A size of 5000 needs at most four
        // syllables.
        for (int n = i + 1; n > 0; n /= 16)
            word += kSyllables[size_t(n % 16)];
        words.push_back(word);
    }
    return words;
}

class Generator {
public:
    // The exponential distribution has rate 1/600, so its mean is 600. This makes low vocabulary
    // ranks far more frequent than high ones.
    explicit Generator(quint32 seed)
        : m_random(seed), m_vocabulary(makeVocabulary(5000)),
          m_zipf(std::exponential_distribution<double>(1.0 / 600)) {}

    QByteArray rareWord() {
        // Truncating the sample gives the rank, e.g. 123.7 becomes 123. Samples of 5000 or more
        // wrap round through the modulo, so the index always stays in range.
        const auto rank = size_t(m_zipf(m_random)) % m_vocabulary.size();
        return m_vocabulary[rank];
    }

    // Returns a uniform value from 0 to n - 1. n must be at least 1.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_random); }
    template <typename Array> const char* pick(const Array& items) {
        return items[size_t(below(int(items.size())))];
    }

    QByteArray address() {
        QByteArray first = pick(kFirst), last = pick(kLast);
        return first.toLower() + '.' + last.toLower() + '@' + pick(kDomains);
    }
    QByteArray person() {
        QByteArray first = pick(kFirst), last = pick(kLast);
        return first + ' ' + last + " <" + first.toLower() + '.' + last.toLower() + '@' +
               pick(kDomains) + '>';
    }
    QByteArray people(int count) {
        QByteArray list;
        for (int i = 0; i < count; ++i)
            list += (i ? ", " : "") + (chance(0.5) ? person() : address());
        return list;
    }
    QByteArray subject() {
        QByteArray text;
        // Subjects have from 2 to 6 words, since below(5) returns 0 to 4.
        for (int i = 0, n = 2 + below(5); i < n; ++i)
            text += (i ? " " : "") + QByteArray(pick(kSubjectWords));
        return text;
    }
    QByteArray body() {
        // The target is 1024 to 3071 bytes. The loop stops only once the size reaches it, so a
        // body can run a word or an Arabic sentence past the target.
        const int target = 1024 + below(2048);
        // About one body in five is Arabic. In such a body each step has an 8% chance of adding a
        // whole Arabic sentence before its word.
        const bool arabic = chance(0.2);
        QByteArray text;
        while (text.size() < target) {
            if (arabic && chance(0.08))
                text += QByteArray(pick(kArabic)) + ". ";
            // Rolls 0 to 49 pick a common word (50%), 50 to 97 a vocabulary word (48%), and 98 or
            // 99 a word from kWords (2%).
            const int die = below(100);
            text += die < 50   ? QByteArray(pick(kCommon))
                    : die < 98 ? rareWord()
                               : QByteArray(pick(kWords));
            text += chance(0.1) ? ".\n" : " ";
        }
        return text;
    }

private:
    std::mt19937 m_random;
    std::vector<QByteArray> m_vocabulary;
    std::exponential_distribution<double> m_zipf;
};

// The value always starts with a comma, so it must follow a field already written; here that field
// is the id that opens each object.
void addText(QByteArray& json, const char* key, QByteArrayView value) {
    json += ",\"";
    json += key;
    json += "\":";
    appendJsonString(json, value);
}

} // namespace

RecordList generateMessages(int count, quint32 seed) {
    Generator g(seed);
    const qint64 newest = QDateTime(QDate(2025, 6, 30), QTime(18, 0), Qt::UTC).toSecsSinceEpoch();
    // The span is 18 × 30 × 86400 = 46,656,000 seconds. span * i is multiplied in 64 bits before
    // the division, so for 50,000 messages the i-th lies about 933 × i seconds before the newest
    // without rounding building up.
    const qint64 span = 18LL * 30 * 86400; // 18 months
    QByteArray json = "[";
    for (int i = 0; i < count; ++i) {
        const qint64 received = newest - span * i / count;
        const int folderDie = g.below(100);
        json += i ? ",{" : "{";
        // Ids count down from count + 10^12 for i = 0, so earlier entries, which are newer, get
        // higher ids.
        json += "\"id\":" + QByteArray::number(count - i + 1000000000000LL);
        json += ",\"mailbox_id\":" + QByteArray::number(1 + g.below(3));
        addText(json, "address", g.pick(kMailboxes));
        // One roll splits folders: 0 to 84 inbox (85%), 85 to 94 sent (10%), 95 to 99 archive
        // (5%).
        addText(json, "folder", folderDie < 85 ? "inbox" : folderDie < 95 ? "sent" : "archive");
        addText(json, "sender", g.person());
        addText(json, "recipients", g.people(1 + g.below(3)));
        // In about 70% of messages cc is written as an empty string rather than being left out.
        addText(json, "cc", g.chance(0.3) ? g.people(1 + g.below(2)) : QByteArray());
        addText(json, "subject", g.subject());
        const QByteArray body = g.body();
        // Cutting the decoded text at 120 characters instead of 120 bytes keeps the preview from
        // splitting an Arabic character's UTF-8 bytes.
        addText(json, "preview", QString::fromUtf8(body).left(120).toUtf8());
        addText(json, "body", body);
        addText(json, "received_at",
                QDateTime::fromSecsSinceEpoch(received, Qt::UTC).toString(Qt::ISODate).toUtf8());
        json += QByteArray(",\"is_read\":") + (g.chance(0.2) ? "false" : "true");
        json += QByteArray(",\"flagged\":") + (g.chance(0.05) ? "true" : "false");
        json += QByteArray(",\"has_attachments\":") + (g.chance(0.15) ? "true" : "false");
        // Thread names are drawn uniformly from 0 to count - 1, so a thread collects unrelated
        // messages at random and many threads hold a single message.
        json += ",\"has_html\":true,\"thread\":\"t" + QByteArray::number(g.below(count)) + "\"}";
    }
    json += "]";
    return rowsFromJson(json);
}

} // namespace tarnwick::bench

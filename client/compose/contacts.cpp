// The contact list: who the user has written to or heard from, scored from the message list.
#include "client/compose/contacts.h"

#include "client/base/json_keys.h"
#include "client/base/message_time.h"
#include "client/search/normalize.h"
#include "client/store/mail_store.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

namespace tarnwick {
namespace {

// An address with an optional display name (perhaps quoted) before it.
const QRegularExpression& addressPattern() {
    static const QRegularExpression pattern(QStringLiteral(
        R"re((?:"?([^"<>,;]*?)"?\s*)?<?([A-Za-z0-9._%+'-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,})>?)re"));
    return pattern;
}

const QRegularExpression& robotAddress() {
    static const QRegularExpression pattern(
        QStringLiteral(
            R"re(^(no-?reply|do-?not-?reply|mailer-daemon|postmaster|bounce|notifications?)[@+.-])re"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
constexpr qint64 kMaxAgeDays = 3650;
constexpr qint64 kUnknownAgeDays = 365;
constexpr double kSentWeight = 3;
constexpr int kMaxSuggestions = 6;
constexpr size_t kSliceMessages = 1000; // a few milliseconds of work between events

const Key kRecipients{"recipients"};
const Key kCc{"cc"};

// The forms a typed prefix is compared with, computed once per contact.
struct SearchForms {
    QString domain;
    QString name; // normalised
    QStringList nameWords;
};

// What the list was built from: a new list or another length means a rebuild.
struct Fingerprint {
    const void* data = nullptr;
    size_t size = 0;
    const void* first = nullptr;
    const void* last = nullptr;
    bool operator==(const Fingerprint&) const = default;

    static Fingerprint of(const RecordList& messages) {
        if (messages.empty())
            return {messages.data(), 0, nullptr, nullptr};
        return {messages.data(), messages.size(), messages.front().identity(),
                messages.back().identity()};
    }
};

// One contact's running total while the list is built.
struct Tally {
    QString address;
    QString name;
    double score = 0;
};

// One address found in a source text: which tally it adds to and the name written with it.
struct Mention {
    int tally;
    QString name;
};

// Turns the messages into scored contacts. Mail repeats the same sender and recipient texts
// many times, so each distinct text is parsed once.
class IndexBuilder {
public:
    explicit IndexBuilder(const MailStore& store) : m_now(nowMs()) {
        for (const Record& box : store.boxes)
            m_own.insert(box.text(jsonKeys::address).toLower());
    }

    void add(const Record& message) {
        const bool sent = message.utf8(jsonKeys::folder) == QByteArrayView("sent");
        QByteArray source;
        if (sent) {
            source = message.utf8(kRecipients).toByteArray();
            source.append(", ").append(message.utf8(kCc));
        } else {
            source = QByteArray::fromRawData(message.utf8(jsonKeys::sender).data(),
                                             message.utf8(jsonKeys::sender).size());
        }
        const double weight = sent ? kSentWeight : 1;
        const double gain = weight * (1 / (double(ageDays(message)) / 30 + 1) + 0.2);
        for (const Mention& mention : mentionsOf(source)) {
            Tally& tally = m_tallies[mention.tally];
            tally.score += gain;
            if (tally.name.isEmpty() && !mention.name.isEmpty() && !mention.name.contains(u'@'))
                tally.name = mention.name;
        }
    }

    std::vector<Contact> finish() {
        std::vector<Contact> list;
        list.reserve(m_tallies.size());
        for (Tally& tally : m_tallies)
            list.push_back({std::move(tally.address), std::move(tally.name), tally.score});
        std::stable_sort(list.begin(), list.end(),
                         [](const Contact& a, const Contact& b) { return a.score > b.score; });
        return list;
    }

private:
    qint64 ageDays(const Record& message) const {
        const std::optional<qint64> received = parseTimeMs(message.utf8(jsonKeys::receivedAt));
        if (!received)
            return kUnknownAgeDays;
        return std::clamp<qint64>((m_now - *received) / kDayMs, 0, kMaxAgeDays);
    }

    const QList<Mention>& mentionsOf(const QByteArray& source) {
        auto known = m_parsed.constFind(source);
        if (known != m_parsed.constEnd())
            return *known;
        QList<Mention> mentions;
        for (const Contact& contact : parseContacts(QString::fromUtf8(source))) {
            if (m_own.contains(contact.address) || isRobotAddress(contact.address))
                continue;
            mentions.append({tallyOf(contact.address), contact.name});
        }
        // The key may point into a record's buffer: keep a copy of its own.
        return *m_parsed.insert(QByteArray(source.constData(), source.size()), mentions);
    }

    int tallyOf(const QString& address) {
        auto found = m_tallyIndex.constFind(address);
        if (found != m_tallyIndex.constEnd())
            return *found;
        m_tallies.push_back({address, QString(), 0});
        const int index = int(m_tallies.size()) - 1;
        m_tallyIndex.insert(address, index);
        return index;
    }

    qint64 m_now;
    QSet<QString> m_own;
    QHash<QByteArray, QList<Mention>> m_parsed;
    QHash<QString, int> m_tallyIndex;
    std::vector<Tally> m_tallies;
};

SearchForms formsOf(const Contact& contact) {
    SearchForms forms;
    forms.domain = contact.address.mid(contact.address.lastIndexOf(u'@') + 1);
    forms.name = normalizeSearch(contact.name);
    forms.nameWords =
        forms.name.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    return forms;
}

// The contact list of one store. It lives as a child of the store, so it goes with it and
// never keeps it alive. A stale list is rebuilt either at once (contacts()) or in slices
// between events (prepareContacts()), so a window never waits for a large account's list.
class ContactIndex : public QObject {
public:
    ContactIndex(MailStore& store) : QObject(&store), m_store(store) {
        setObjectName(QStringLiteral("contacts"));
    }

    static ContactIndex& of(MailStore& store) {
        auto* index =
            store.findChild<ContactIndex*>(QStringLiteral("contacts"), Qt::FindDirectChildrenOnly);
        return index ? *index : *new ContactIndex(store);
    }

    bool isCurrent() const { return m_built && m_builtFrom == Fingerprint::of(m_store.messages); }

    // The list built from the current messages, built now when it is stale.
    ContactIndex& current() {
        if (!isCurrent()) {
            m_pending.reset();
            IndexBuilder builder(m_store);
            for (const Record& message : m_store.messages)
                builder.add(message);
            install(builder, Fingerprint::of(m_store.messages));
        }
        return *this;
    }

    void prepare(std::function<void()> ready) {
        if (ready)
            m_waiting.push_back(std::move(ready));
        if (isCurrent()) {
            announce();
            return;
        }
        if (!m_pending)
            startSlices();
    }

    std::vector<Contact> contacts;
    std::vector<SearchForms> forms;

private:
    // A build in progress over a copy of the list it started from.
    struct Pending {
        RecordList messages;
        Fingerprint from;
        IndexBuilder builder;
        size_t next = 0;
    };

    void startSlices() {
        m_pending.reset(new Pending{m_store.messages, Fingerprint::of(m_store.messages),
                                    IndexBuilder(m_store)});
        QTimer::singleShot(0, this, [this] { slice(); });
    }

    void slice() {
        if (!m_pending)
            return;
        if (m_pending->from != Fingerprint::of(m_store.messages)) { // the list moved on
            startSlices();
            return;
        }
        Pending& pending = *m_pending;
        const size_t end = std::min(pending.messages.size(), pending.next + kSliceMessages);
        for (; pending.next < end; ++pending.next)
            pending.builder.add(pending.messages[pending.next]);
        if (pending.next < pending.messages.size()) {
            QTimer::singleShot(0, this, [this] { slice(); });
            return;
        }
        install(pending.builder, pending.from);
        m_pending.reset();
        announce();
    }

    void install(IndexBuilder& builder, Fingerprint from) {
        contacts = builder.finish();
        forms.clear();
        forms.reserve(contacts.size());
        for (const Contact& contact : contacts)
            forms.push_back(formsOf(contact));
        m_builtFrom = from;
        m_built = true;
    }

    void announce() {
        for (std::function<void()>& ready : std::exchange(m_waiting, {}))
            ready();
    }

    MailStore& m_store;
    Fingerprint m_builtFrom;
    bool m_built = false;
    std::unique_ptr<Pending> m_pending;
    std::vector<std::function<void()>> m_waiting;
};

bool matches(const Contact& contact, const SearchForms& forms, const QString& q) {
    if (contact.address.startsWith(q) || forms.domain.startsWith(q))
        return true;
    for (const QString& word : forms.nameWords)
        if (word.startsWith(q))
            return true;
    return q.contains(u' ') && forms.name.startsWith(q);
}

} // namespace

QList<Contact> parseContacts(const QString& text) {
    QList<Contact> found;
    QRegularExpressionMatchIterator it = addressPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        found.append({match.captured(2).toLower(), match.captured(1).trimmed(), 0});
    }
    return found;
}

QString contactText(const Contact& contact) {
    static const QRegularExpression breaksList(QStringLiteral(R"([,;"<>])"));
    if (contact.name.isEmpty() || contact.name.contains(breaksList))
        return contact.address;
    return contact.name + QStringLiteral(" <") + contact.address + u'>';
}

bool isRobotAddress(const QString& address) {
    return robotAddress().match(address).hasMatch();
}

const std::vector<Contact>& Contacts::contacts(MailStore& store) {
    return ContactIndex::of(store).current().contacts;
}

std::vector<Contact> Contacts::suggestContacts(MailStore& store, const QString& query) {
    const QString q = normalizeSearch(query);
    std::vector<Contact> found;
    if (q.isEmpty())
        return found;
    const ContactIndex& index = ContactIndex::of(store).current();
    for (size_t i = 0; i < index.contacts.size() && found.size() < kMaxSuggestions; ++i)
        if (matches(index.contacts[i], index.forms[i], q))
            found.push_back(index.contacts[i]);
    return found;
}

} // namespace tarnwick

namespace tarnwick {

bool Contacts::contactsReady(MailStore& store) {
    return ContactIndex::of(store).isCurrent();
}

void Contacts::prepareContacts(MailStore& store, std::function<void()> ready) {
    ContactIndex::of(store).prepare(std::move(ready));
}

} // namespace tarnwick

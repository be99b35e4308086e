/*
 * Implements Record: a map from interned key ids to typed values, where text and nested JSON share
 * one byte buffer. A process-wide journal of recent edits also lives here. Setters go through
 * edit, which bumps the record's own edit count and the global sequence and notes the record in
 * RecentEdits; RecordData::slotFor then finds or appends the slot. remove journals its own edit.
 * storeBytes appends bytes and compacts once replaced bytes pile up. RecordBuilder fills a
 * RecordData without journaling and hands it over at finish. The JSON writers use a 16-byte scan
 * for bytes that need escaping.
 */
#include "client/base/record.h"

#include "client/base/record_data.h"
#include "client/base/record_parse.h"

#include <QCborValue>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <mutex>
#include <string_view>
#include <unordered_set>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>

namespace tarnwick {

namespace {

// Counts every edit of every record in the process; its value is the mark a caller keeps and later
// passes to recordsEditedSince.
std::atomic<quint64> editsOfAllRecords{0};

// The latest record changes, each with the value of `editsOfAllRecords` it took. A weak
// reference lets a dropped record go while keeping its address from being reused by another
// record, so an identity seen here is never a stranger's.
class RecentEdits {
public:
    // A ring: the edit numbered s lands in slot s % 4096, overwriting the edit made 4096 edits
    // earlier.
    static constexpr size_t capacity = 4096;

    void note(const std::shared_ptr<RecordData>& record) {
        std::lock_guard lock(m_mutex);
        const quint64 sequence = editsOfAllRecords.fetch_add(1, std::memory_order_relaxed) + 1;
        Entry& entry = m_entries[size_t(sequence % capacity)];
        // Recording the overwritten number lets since() refuse marks the ring no longer reaches.
        // E.g. edit 5000 lands in slot 904 and overwrites edit 904, so any mark below 904 gets
        // nullopt, while mark 904 still finds edits 905 to 5000.
        m_forgottenUpTo = std::max(m_forgottenUpTo, entry.sequence);
        entry = {sequence, record};
    }

    // The live records changed after `mark`, latest change first, each once.
    std::optional<std::vector<std::shared_ptr<RecordData>>> since(quint64 mark) {
        std::lock_guard lock(m_mutex);
        if (mark < m_forgottenUpTo)
            return std::nullopt;
        const quint64 latest = editsOfAllRecords.load(std::memory_order_relaxed);
        std::vector<std::shared_ptr<RecordData>> records;
        std::unordered_set<const RecordData*> seen;
        // Walks from the latest number down to mark + 1. A dropped record fails to lock, and a
        // record edited several times is kept only at its latest edit.
        for (quint64 sequence = latest; sequence > mark; --sequence) {
            const Entry& entry = m_entries[size_t(sequence % capacity)];
            std::shared_ptr<RecordData> record = entry.record.lock();
            if (!record || !seen.insert(record.get()).second)
                continue;
            records.push_back(std::move(record));
        }
        return records;
    }

private:
    struct Entry {
        quint64 sequence = 0;
        std::weak_ptr<RecordData> record;
    };
    std::mutex m_mutex;
    std::array<Entry, capacity> m_entries;
    quint64 m_forgottenUpTo = 0; // the latest change no longer remembered
};

RecentEdits& recentEdits() {
    static RecentEdits* edits = new RecentEdits; // never destroyed: records outlive statics
    return *edits;
}

} // namespace

quint64 recordEdits() {
    return editsOfAllRecords.load(std::memory_order_relaxed);
}

// since() yields latest first, so the reversed list orders records by their latest edit, oldest
// first; nullopt when the ring no longer reaches back to mark.
std::optional<RecordList> recordsEditedSince(quint64 mark) {
    auto data = recentEdits().since(mark);
    if (!data)
        return std::nullopt;
    RecordList records;
    records.reserve(data->size());
    for (auto& record : *data)
        records.push_back(Record(std::move(record)));
    std::reverse(records.begin(), records.end());
    return records;
}

void Record::noteEdit() {
    ++d->edits;
    recentEdits().note(d);
}

// An existing key reuses its slot. Since new bytes are always appended, the text or nested bytes
// the slot held become garbage. A new key goes to the end of fields.
Slot& RecordData::slotFor(quint16 key) {
    if (const Slot* found = find(key)) {
        Slot& slot = fields[size_t(found - fields.data())];
        if (slot.kind == ValueKind::Text || slot.kind == ValueKind::Nested)
            garbage += slot.size();
        return slot;
    }
    fields.emplace_back();
    fields.back().key = key;
    // A record being built gets its layout once it is finished.
    if (layout)
        layout = KeyLayout::of(fields);
    return fields.back();
}

// The slot keeps an offset and size into text rather than a pointer, so text may grow or be
// compacted under it.
void RecordData::storeBytes(Slot& slot, ValueKind kind, const char* bytes, qsizetype size) {
    slot.kind = kind;
    slot.setBytes(quint32(text.size()), quint32(size));
    text.append(bytes, size);
    // Compacts once dead bytes pass 4096 and exceed half the buffer; e.g. 5000 dead in 9000 bytes
    // compacts, 5000 in 12000 does not.
    if (garbage > 4096 && garbage > text.size() / 2)
        compact();
}

// Copies the live text and nested bytes, in field order, into a new buffer and rewrites each
// slot's offset; other kinds carry no bytes.
void RecordData::compact() {
    QByteArray fresh;
    fresh.reserve(text.size() - garbage);
    for (Slot& slot : fields) {
        if (slot.kind != ValueKind::Text && slot.kind != ValueKind::Nested)
            continue;
        auto offset = quint32(fresh.size());
        fresh.append(text.constData() + slot.offset(), slot.size());
        slot.setBytes(offset, slot.size());
    }
    text = std::move(fresh);
    garbage = 0;
}

// A fresh record starts with a layout, so slotFor rebuilds it as keys are added; a builder's data
// has none until finish.
Record::Record() : d(std::make_shared<RecordData>()) {
    d->layout = KeyLayout::empty();
}

// Notes the edit before the slot changes, so each setter is journaled even when it writes the
// value already there.
Slot& Record::edit(Key key) {
    noteEdit();
    return d->slotFor(key.id());
}

quint32 Record::editCount() const {
    return d->edits;
}

// Each key goes through set, so each field is also journaled as an edit of this new record.
Record Record::fromJson(const QJsonObject& object) {
    Record record;
    for (auto it = object.begin(); it != object.end(); ++it)
        record.set(Key(it.key()), it.value());
    return record;
}

std::optional<Record> Record::parse(QByteArrayView json) {
    return parseRecord(json);
}

bool Record::contains(Key key) const {
    return d->find(key.id()) != nullptr;
}

// A missing key also reports Null; callers that must tell absent from null use contains.
ValueKind Record::kind(Key key) const {
    const Slot* slot = d->find(key.id());
    return slot ? slot->kind : ValueKind::Null;
}

bool Record::isMap(Key key) const {
    const Slot* slot = d->find(key.id());
    // Nested values hold compact JSON of an object or an array, and the first byte tells which.
    return slot && slot->kind == ValueKind::Nested && d->bytes(*slot).startsWith('{');
}

QJsonValue Record::value(Key key) const {
    const Slot* slot = d->find(key.id());
    // Undefined marks an absent key, which set() in turn treats as a removal.
    if (!slot)
        return QJsonValue(QJsonValue::Undefined);
    switch (slot->kind) {
    case ValueKind::Null:
        return QJsonValue(QJsonValue::Null);
    case ValueKind::False:
        return false;
    case ValueKind::True:
        return true;
    case ValueKind::Integer:
        return QJsonValue(slot->integer());
    case ValueKind::Double:
        return slot->real();
    case ValueKind::Text:
        return QString::fromUtf8(d->bytes(*slot));
    case ValueKind::Nested: {
        // Nested bytes that do not parse as an object come back as an array, an empty one if
        // parsing fails.
        auto doc = QJsonDocument::fromJson(d->bytes(*slot).toByteArray());
        return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    }
    }
    return QJsonValue(QJsonValue::Undefined);
}

QString Record::text(Key key, const QString& fallback) const {
    const Slot* slot = d->find(key.id());
    if (!slot || slot->kind != ValueKind::Text)
        return fallback;
    return QString::fromUtf8(d->bytes(*slot));
}

// A view into the record's buffer; a later write to this record can append or compact and leave it
// pointing at stale bytes.
QByteArrayView Record::utf8(Key key) const {
    const Slot* slot = d->find(key.id());
    if (!slot || slot->kind != ValueKind::Text)
        return {};
    return d->bytes(*slot);
}

std::optional<qint64> Record::integer(Key key) const {
    const Slot* slot = d->find(key.id());
    if (!slot || slot->kind != ValueKind::Integer)
        return std::nullopt;
    return slot->integer();
}

// Integers and doubles both read as double; any other kind, or a missing key, gives the fallback.
double Record::number(Key key, double fallback) const {
    const Slot* slot = d->find(key.id());
    if (!slot)
        return fallback;
    if (slot->kind == ValueKind::Integer)
        return double(slot->integer());
    if (slot->kind == ValueKind::Double)
        return slot->real();
    return fallback;
}

QByteArrayView Record::nestedJson(Key key) const {
    const Slot* slot = d->find(key.id());
    if (!slot || slot->kind != ValueKind::Nested)
        return {};
    return d->bytes(*slot);
}

// Reparses the nested JSON on every call and returns a new record.
std::optional<Record> Record::map(Key key) const {
    if (!isMap(key))
        return std::nullopt;
    return parseRecord(nestedJson(key));
}

void Record::set(Key key, const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Undefined:
        remove(key);
        return;
    case QJsonValue::Null:
        setNull(key);
        return;
    case QJsonValue::Bool:
        setBool(key, value.toBool());
        return;
    case QJsonValue::Double: {
        QCborValue cbor = QCborValue::fromJsonValue(value);
        // QCborValue makes a fraction-free double within qint64 range an integer, so 3.0 is stored
        // as Integer 3 and 2.5 as Double.
        if (cbor.isInteger()) {
            setInteger(key, cbor.toInteger());
        } else {
            Slot& slot = edit(key);
            slot.kind = ValueKind::Double;
            slot.setReal(value.toDouble());
        }
        return;
    }
    case QJsonValue::String:
        setText(key, value.toString());
        return;
    case QJsonValue::Array:
        // Arrays and objects are kept as compact JSON text; value() and map() reparse it on read.
        setNested(key, QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        return;
    case QJsonValue::Object:
        setNested(key, QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        return;
    }
}

void Record::setText(Key key, const QString& value) {
    QByteArray utf8 = value.toUtf8();
    d->storeBytes(edit(key), ValueKind::Text, utf8.constData(), utf8.size());
}

void Record::setInteger(Key key, qint64 value) {
    Slot& slot = edit(key);
    slot.kind = ValueKind::Integer;
    slot.setInteger(value);
}

void Record::setBool(Key key, bool value) {
    Slot& slot = edit(key);
    slot.kind = value ? ValueKind::True : ValueKind::False;
    // Bools and nulls live in kind alone; the payload is zeroed.
    slot.setInteger(0);
}

void Record::setNull(Key key) {
    Slot& slot = edit(key);
    slot.kind = ValueKind::Null;
    slot.setInteger(0);
}

void Record::setNested(Key key, QByteArrayView compactJson) {
    d->storeBytes(edit(key), ValueKind::Nested, compactJson.data(), compactJson.size());
}

// Removing a missing key does nothing and is not journaled. A removal rebuilds the layout and
// leaves any bytes as garbage until the next compaction.
void Record::remove(Key key) {
    auto& fields = d->fields;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it->key != key.id())
            continue;
        if (it->kind == ValueKind::Text || it->kind == ValueKind::Nested)
            d->garbage += it->size();
        fields.erase(it);
        d->layout = KeyLayout::of(fields);
        noteEdit();
        return;
    }
}

QStringList Record::keys() const {
    QStringList names;
    names.reserve(qsizetype(d->fields.size()));
    for (const Slot& slot : d->fields) {
        // Names come in field order, the order in which keys were first set.
        auto utf8 = keyName(slot.key);
        names.append(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    }
    return names;
}

int Record::size() const {
    return int(d->fields.size());
}

QJsonObject Record::toJson() const {
    QJsonObject object;
    for (const Slot& slot : d->fields) {
        auto utf8 = keyName(slot.key);
        QString name = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        // Goes through value(), so nested fields are parsed back into JSON objects and arrays.
        object.insert(name, value(Key(name)));
    }
    return object;
}

// Writes straight from the slots: nested bytes are copied as stored, text is escaped, and doubles
// go through appendJsonDouble.
void Record::writeJson(QByteArray& out) const {
    out.append('{');
    bool first = true;
    for (const Slot& slot : d->fields) {
        if (!first)
            out.append(',');
        first = false;
        auto name = keyName(slot.key);
        appendJsonString(out, QByteArrayView(name.data(), qsizetype(name.size())));
        out.append(':');
        switch (slot.kind) {
        case ValueKind::Null:
            out.append("null");
            break;
        case ValueKind::False:
            out.append("false");
            break;
        case ValueKind::True:
            out.append("true");
            break;
        case ValueKind::Integer: {
            char digits[24];
            auto end = std::to_chars(digits, digits + sizeof digits, slot.integer()).ptr;
            out.append(digits, end - digits);
            break;
        }
        case ValueKind::Double:
            appendJsonDouble(out, slot.real());
            break;
        case ValueKind::Text:
            appendJsonString(out, d->bytes(slot));
            break;
        case ValueKind::Nested:
            out.append(d->bytes(slot));
            break;
        }
    }
    out.append('}');
}

QByteArray Record::toJsonText() const {
    QByteArray out;
    // Reserves the byte buffer plus about 16 bytes a field for names and punctuation.
    out.reserve(d->text.size() + qsizetype(d->fields.size()) * 16 + 2);
    writeJson(out);
    return out;
}

// Copies fields, bytes and layout into a new RecordData and drops any garbage; the edit count and
// derived value are not copied.
Record Record::copy() const {
    auto data = std::make_shared<RecordData>();
    data->fields = d->fields;
    data->text = d->text;
    data->garbage = d->garbage;
    data->layout = d->layout;
    if (data->garbage > 0)
        data->compact();
    return Record(std::move(data));
}

// The same data is the same content. Otherwise each key is looked up in the other record, so field
// order does not matter; null and booleans compare by kind alone.
bool Record::sameContent(const Record& other) const {
    if (d == other.d)
        return true;
    if (d->fields.size() != other.d->fields.size())
        return false;
    for (const Slot& slot : d->fields) {
        const Slot* theirs = other.d->find(slot.key);
        if (!theirs || theirs->kind != slot.kind)
            return false;
        switch (slot.kind) {
        case ValueKind::Integer:
            if (slot.integer() != theirs->integer())
                return false;
            break;
        case ValueKind::Double:
            if (slot.real() != theirs->real())
                return false;
            break;
        case ValueKind::Text:
        case ValueKind::Nested:
            if (d->bytes(slot) != other.d->bytes(*theirs))
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

// Const because the derived value sits on the shared data; every handle to that data sees it.
void Record::setDerived(std::shared_ptr<const void> value) const {
    d->derived = std::move(value);
}

std::shared_ptr<const void> Record::derivedSlot() const {
    return d->derived;
}

// A missing key gives an empty list. A present value that is not a JSON array, including text or a
// number, throws RowsError.
RecordList rows(const Record& map, Key key) {
    if (!map.contains(key))
        return {};
    QByteArrayView json = map.nestedJson(key);
    if (!json.startsWith('['))
        throw RowsError("expected a list of maps");
    return rowsFromJson(json);
}

// Joins each record's writeJson output into one array with no spaces.
QByteArray toJsonText(const RecordList& list) {
    QByteArray out;
    out.append('[');
    for (size_t i = 0; i < list.size(); ++i) {
        if (i)
            out.append(',');
        list[i].writeJson(out);
    }
    out.append(']');
    return out;
}

RecordBuilder::RecordBuilder() : m_data(std::make_shared<RecordData>()) {}

// Sizes fields and the byte buffer up front, so adding that many keys and bytes does not regrow
// them.
void RecordBuilder::reserve(size_t keys, qsizetype textBytes) {
    m_data->fields.reserve(keys);
    m_data->text.reserve(textBytes);
}

// The add methods skip journaling; a repeated key reuses its slot, as editing does.
void RecordBuilder::addNull(quint16 key) {
    m_data->slotFor(key).kind = ValueKind::Null;
}

void RecordBuilder::addBool(quint16 key, bool value) {
    m_data->slotFor(key).kind = value ? ValueKind::True : ValueKind::False;
}

void RecordBuilder::addInteger(quint16 key, qint64 value) {
    Slot& slot = m_data->slotFor(key);
    slot.kind = ValueKind::Integer;
    slot.setInteger(value);
}

void RecordBuilder::addDouble(quint16 key, double value) {
    Slot& slot = m_data->slotFor(key);
    slot.kind = ValueKind::Double;
    slot.setReal(value);
}

void RecordBuilder::addText(quint16 key, std::string_view utf8) {
    m_data->storeBytes(m_data->slotFor(key), ValueKind::Text, utf8.data(), qsizetype(utf8.size()));
}

void RecordBuilder::addNested(quint16 key, std::string_view json) {
    m_data->storeBytes(m_data->slotFor(key), ValueKind::Nested, json.data(),
                       qsizetype(json.size()));
}

Record RecordBuilder::finish() {
    // The texts were appended one by one, so the buffer grew in steps; a large mailbox would
    // keep all that spare room for its lifetime. Shrinking in place costs no copy.
    m_data->text.squeeze();
    // The layout is computed once here, because slotFor leaves it alone while it is unset.
    m_data->layout = KeyLayout::of(m_data->fields);
    Record record(std::move(m_data));
    // The builder then holds fresh data, so it can build the next record.
    m_data = std::make_shared<RecordData>();
    return record;
}

namespace {

// Control bytes below 0x20, quotes and backslashes must be escaped in JSON; bytes of 0x80 and
// above pass through as UTF-8.
bool needsEscape(unsigned char c) {
    return c < 0x20 || c == '"' || c == '\\';
}

// The position of the next byte that JSON must escape, or `size`. Mail bodies are long runs of
// plain text, so on x86-64 sixteen bytes are tested at once.
qsizetype nextToEscape(const char* data, qsizetype from, qsizetype size) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    // Unsigned "below 0x20" as a signed comparison, with the top bit flipped on both sides.
    const __m128i flip = _mm_set1_epi8(char(0x80));
    // E.g. 0x0A flips to -118, below -96, so it is a hit, while 0xC3 flips to 67 and is not.
    const __m128i controlLimit = _mm_set1_epi8(char(0x20 ^ 0x80));
    // Tests whole 16-byte blocks; the scalar loop below finishes a tail shorter than 16 bytes, or
    // the whole text without SSE2.
    for (; from + 16 <= size; from += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
        const __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
            _mm_cmplt_epi8(_mm_xor_si128(bytes, flip), controlLimit));
        // movemask sets one bit for each matching byte, and the lowest set bit is the first match
        // in the block.
        if (const int mask = _mm_movemask_epi8(hits))
            return from + __builtin_ctz(unsigned(mask));
    }
#endif
    while (from < size && !needsEscape(static_cast<unsigned char>(data[from])))
        ++from;
    return from;
}

} // namespace

void appendJsonString(QByteArray& out, QByteArrayView utf8) {
    static const char* hex = "0123456789abcdef";
    out.append('"');
    qsizetype runStart = 0;
    // Each step jumps to the next byte to escape, copies the run before it in one append, then
    // writes the escape.
    for (qsizetype i = 0; (i = nextToEscape(utf8.data(), i, utf8.size())) < utf8.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8[i]);
        out.append(utf8.data() + runStart, i - runStart);
        runStart = i + 1;
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        default: {
            char escape[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            out.append(escape, 6);
        }
        }
    }
    out.append(utf8.data() + runStart, utf8.size() - runStart);
    out.append('"');
}

void appendJsonDouble(QByteArray& out, double value) {
    // JSON has no NaN or infinity, so those values write null.
    if (!std::isfinite(value)) {
        out.append("null");
        return;
    }
    char buffer[32];
    // to_chars with no format gives the shortest text that reads back to the same double.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::string_view written(buffer, size_t(result.ptr - buffer));
    out.append(written.data(), qsizetype(written.size()));
    // The shortest form of a large whole number can be all digits ("900739990900739932160"),
    // which a JSON reader takes for an integer too large to read: the whole text would then
    // fail to parse. A fraction keeps it a number that reads back.
    if (written.find_first_of(".e") == std::string_view::npos)
        out.append(".0");
}

} // namespace tarnwick

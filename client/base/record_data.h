#pragma once

#include "client/base/record.h"

#include <cstring>

namespace tarnwick {

// One key of a record, in twelve bytes: every message holds a slot a key, so their size shows
// at tens of thousands of messages. Texts and nested JSON point into the record's UTF-8
// buffer; numbers are held inline, their eight bytes as two words, so a slot needs only
// four-byte alignment and is read and written by value.
struct Slot {
    quint16 key = 0;
    ValueKind kind = ValueKind::Null;

    quint32 offset() const { return m_words[0]; }
    quint32 size() const { return m_words[1]; }
    qint64 integer() const { return load<qint64>(); }
    double real() const { return load<double>(); }
    void setBytes(quint32 offset, quint32 size) { m_words[0] = offset, m_words[1] = size; }
    void setInteger(qint64 value) { store(value); }
    void setReal(double value) { store(value); }

private:
    template <typename T> T load() const {
        static_assert(sizeof(T) == sizeof m_words);
        T value;
        std::memcpy(&value, m_words, sizeof value);
        return value;
    }
    template <typename T> void store(T value) {
        static_assert(sizeof(T) == sizeof m_words);
        std::memcpy(m_words, &value, sizeof value);
    }

    quint32 m_words[2] = {0, 0}; // a text's offset and size, or a number
};
static_assert(sizeof(Slot) == 12);

// Where each key of records with the same keys in the same order sits. Records of one shape
// (every message of a mailbox, say) share one layout, so finding a key is one table read and a
// record carries only a pointer. Layouts are few and live as long as the process.
struct KeyLayout {
    static constexpr quint8 noSlot = 0xFF;
    std::vector<quint16> keys;  // in slot order
    std::vector<quint8> slotOf; // by key id, up to the largest id of `keys`; noSlot if absent

    int slot(quint16 key) const { return key < slotOf.size() ? slotOf[key] : noSlot; }
    // The shared layout of these slots' keys, or null where a layout would not pay: very many
    // keys, a rarely used key with a large id, or more shapes than any mail has.
    static const KeyLayout* of(const std::vector<Slot>& fields);
    static const KeyLayout* empty();
};

struct RecordData {
    std::vector<Slot> fields;          // insertion order
    QByteArray text;                   // UTF-8 of every text and nested value
    quint32 garbage = 0;               // bytes of text no slot points at any more
    quint32 edits = 0;                 // changes since the record was made
    const KeyLayout* layout = nullptr; // null: `find` walks the slots
    mutable std::shared_ptr<const void> derived;

    const Slot* find(quint16 key) const {
        if (layout) {
            const int at = layout->slot(key);
            return at == KeyLayout::noSlot ? nullptr : &fields[size_t(at)];
        }
        for (const Slot& slot : fields)
            if (slot.key == key)
                return &slot;
        return nullptr;
    }
    Slot& slotFor(quint16 key);
    void storeBytes(Slot& slot, ValueKind kind, const char* bytes, qsizetype size);
    QByteArrayView bytes(const Slot& slot) const {
        return QByteArrayView(text.constData() + slot.offset(), slot.size());
    }
    void compact();
};

// Builds records quickly from parsed JSON (used by the parsers and the cache reader).
class RecordBuilder {
public:
    RecordBuilder();
    void reserve(size_t keys, qsizetype textBytes);
    void addNull(quint16 key);
    void addBool(quint16 key, bool value);
    void addInteger(quint16 key, qint64 value);
    void addDouble(quint16 key, double value);
    void addText(quint16 key, std::string_view utf8);
    void addNested(quint16 key, std::string_view compactJson);
    Record finish();

private:
    std::shared_ptr<RecordData> m_data;
};

std::string_view keyName(quint16 id);

// Appends a JSON string literal for the UTF-8 text.
void appendJsonString(QByteArray& out, QByteArrayView utf8);
void appendJsonDouble(QByteArray& out, double value);

} // namespace tarnwick

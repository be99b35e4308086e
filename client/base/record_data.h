#pragma once

#include "client/base/record.h"

#include <cstring>

namespace tarnwick {

// One key of a record. Texts and nested JSON point into the record's UTF-8 buffer;
// numbers are held inline.
struct Slot {
    quint16 key = 0;
    ValueKind kind = ValueKind::Null;
    union {
        struct {
            quint32 offset;
            quint32 size;
        } ref;
        qint64 i64;
        double f64;
    };
    Slot() : i64(0) {}
};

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
        return QByteArrayView(text.constData() + slot.ref.offset, slot.ref.size);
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

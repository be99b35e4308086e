#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tarnwick {

// An interned JSON key. Records store key ids instead of key texts, so a record of
// twenty keys costs twenty small integers and lookups compare integers.
class Key {
public:
    Key(QStringView name); // NOLINT(google-explicit-constructor): keys read like strings
    Key(const char16_t* name) : Key(QStringView(name)) {} // NOLINT
    Key(const char* name);                                // NOLINT: ASCII literal
    Key(const QString& name) : Key(QStringView(name)) {}  // NOLINT
    static Key fromUtf8(std::string_view name);

    quint16 id() const { return m_id; }
    QString name() const;
    std::string_view utf8Name() const;
    bool operator==(const Key& other) const { return m_id == other.m_id; }

private:
    explicit Key(quint16 id) : m_id(id) {}
    quint16 m_id;
};

// The shape of one stored value. Nested maps and lists are kept as their compact JSON text.
enum class ValueKind : quint8 { Null, False, True, Integer, Double, Text, Nested };

struct RecordData;
struct Slot;

// A string-keyed JSON object shared by reference: copies of a Record are the same object,
// so a key set through one copy is seen through every other. Texts are held as UTF-8.
class Record {
public:
    Record(); // a new, empty map
    static Record fromJson(const QJsonObject& object);
    // Parses a JSON text that must be an object; nullopt for anything else.
    static std::optional<Record> parse(QByteArrayView json);

    bool contains(Key key) const;
    ValueKind kind(Key key) const; // Null when absent
    bool isInteger(Key key) const { return kind(key) == ValueKind::Integer; }
    bool isText(Key key) const { return kind(key) == ValueKind::Text; }
    bool isMap(Key key) const;

    QJsonValue value(Key key) const;                           // Undefined when absent
    QString text(Key key, const QString& fallback = {}) const; // fallback unless a text
    QByteArrayView utf8(Key key) const;           // the UTF-8 bytes of a text, empty otherwise
    std::optional<qint64> integer(Key key) const; // only exact integers
    double number(Key key, double fallback = 0) const;
    bool isTrue(Key key) const { return kind(key) == ValueKind::True; }
    bool isFalse(Key key) const { return kind(key) == ValueKind::False; }
    QByteArrayView nestedJson(Key key) const; // compact JSON text of a nested map or list
    std::optional<Record> map(Key key) const; // a nested map, copied into a new record

    void set(Key key, const QJsonValue& value);
    void setText(Key key, const QString& value);
    void setInteger(Key key, qint64 value);
    void setBool(Key key, bool value);
    void setNull(Key key);
    void setNested(Key key, QByteArrayView compactJson); // caller guarantees valid JSON
    void remove(Key key);

    QStringList keys() const;
    int size() const;
    QJsonObject toJson() const;
    void writeJson(QByteArray& out) const; // compact JSON, keys in insertion order
    QByteArray toJsonText() const;

    Record copy() const; // a new object with the same contents
    bool sameObject(const Record& other) const { return d == other.d; }
    // How many times this record was changed: a screen that saw a count redraws the record
    // only when it moved on.
    quint32 editCount() const;
    const void* identity() const { return d.get(); }
    // Two records with the same keys and values, in any key order.
    bool sameContent(const Record& other) const;

    // A value derived from this record object, computed once and dropped with the record
    // (for example the normalised search texts). Replaced records start without one.
    template <typename T> std::shared_ptr<const T> derived() const {
        return std::static_pointer_cast<const T>(derivedSlot());
    }
    void setDerived(std::shared_ptr<const void> value) const;

private:
    explicit Record(std::shared_ptr<RecordData> data) : d(std::move(data)) {}
    Slot& edit(Key key); // the slot to change, counted as an edit
    std::shared_ptr<const void> derivedSlot() const;
    void noteEdit();
    friend class RecordBuilder;
    friend std::optional<std::vector<Record>> recordsEditedSince(quint64 mark);
    std::shared_ptr<RecordData> d;
};

using RecordList = std::vector<Record>;

// How many record changes this process has made in all: what was derived from records at one
// count still holds while the count stays.
quint64 recordEdits();

// The records changed after `mark` (an earlier value of `recordEdits()`), each once, in the
// order of their latest change; records dropped since are left out. Only the latest 4,096
// changes are remembered: nullopt when some change after `mark` was forgotten, so whatever was
// derived at `mark` has to be derived again from scratch.
std::optional<RecordList> recordsEditedSince(quint64 mark);

// A JSON value whose shape was not the one expected (for example a list of lists where a list
// of maps belongs).
class RowsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A JSON list of maps turned into records: absent gives an empty list; any other shape throws.
RecordList rows(const Record& map, Key key);
RecordList rowsFromJson(QByteArrayView jsonList);

// Compact JSON text of a list of records.
QByteArray toJsonText(const RecordList& list);

} // namespace tarnwick

#include "client/base/record_data.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tarnwick {
namespace {

// Bounds that keep every layout small and their number low: a record beyond them looks its
// keys up one by one, as every record did before layouts.
constexpr size_t maxKeysInLayout = KeyLayout::noSlot;
constexpr quint16 maxKeyIdInLayout = 1023;
constexpr size_t maxLayouts = 4096;

std::string keyBytes(const std::vector<Slot>& fields) {
    std::string bytes;
    bytes.resize(fields.size() * sizeof(quint16));
    for (size_t i = 0; i < fields.size(); ++i)
        std::memcpy(bytes.data() + i * sizeof(quint16), &fields[i].key, sizeof(quint16));
    return bytes;
}

bool sameKeys(const KeyLayout& layout, const std::vector<Slot>& fields) {
    if (layout.keys.size() != fields.size())
        return false;
    for (size_t i = 0; i < fields.size(); ++i)
        if (layout.keys[i] != fields[i].key)
            return false;
    return true;
}

// Every layout made so far, by its keys. Records are parsed on worker threads too.
class Layouts {
public:
    static Layouts& instance() {
        static Layouts layouts;
        return layouts;
    }

    const KeyLayout* find(const std::vector<Slot>& fields) {
        const std::string bytes = keyBytes(fields);
        std::lock_guard lock(m_mutex);
        auto found = m_layouts.find(bytes);
        if (found != m_layouts.end())
            return found->second.get();
        if (m_layouts.size() >= maxLayouts)
            return nullptr;
        auto layout = std::make_unique<KeyLayout>();
        quint16 largest = 0;
        for (const Slot& slot : fields) {
            layout->keys.push_back(slot.key);
            largest = std::max(largest, slot.key);
        }
        layout->slotOf.assign(fields.empty() ? 0 : size_t(largest) + 1, KeyLayout::noSlot);
        for (size_t i = 0; i < fields.size(); ++i)
            layout->slotOf[fields[i].key] = quint8(i);
        return m_layouts.emplace(bytes, std::move(layout)).first->second.get();
    }

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, std::unique_ptr<KeyLayout>> m_layouts;
};

} // namespace

const KeyLayout* KeyLayout::of(const std::vector<Slot>& fields) {
    if (fields.size() > maxKeysInLayout)
        return nullptr;
    for (const Slot& slot : fields)
        if (slot.key > maxKeyIdInLayout)
            return nullptr;
    // A list of records mostly repeats a few shapes: those are found without the lock.
    thread_local std::array<const KeyLayout*, 8> recent{};
    thread_local size_t nextRecent = 0;
    for (const KeyLayout* layout : recent)
        if (layout && sameKeys(*layout, fields))
            return layout;
    const KeyLayout* layout = Layouts::instance().find(fields);
    if (layout) {
        recent[nextRecent] = layout;
        nextRecent = (nextRecent + 1) % recent.size();
    }
    return layout;
}

const KeyLayout* KeyLayout::empty() {
    static const KeyLayout* none = of({});
    return none;
}

} // namespace tarnwick

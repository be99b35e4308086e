#include "client/base/record.h"
#include "client/base/record_data.h"

#include <deque>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace tarnwick {
namespace {

// Keys are shared by every thread (the cache is opened on a worker), so the table is guarded.
// Names live in a deque so that views of them stay valid as the table grows.
class KeyTable {
public:
    static KeyTable& instance() {
        static KeyTable table;
        return table;
    }

    quint16 intern(std::string_view name) {
        {
            std::shared_lock lock(m_mutex);
            auto found = m_ids.find(name);
            if (found != m_ids.end())
                return found->second;
        }
        std::unique_lock lock(m_mutex);
        auto found = m_ids.find(name);
        if (found != m_ids.end())
            return found->second;
        if (m_names.size() >= kMaxKeys)
            throw RowsError("too many distinct keys");
        m_names.emplace_back(name);
        auto id = static_cast<quint16>(m_names.size() - 1);
        m_ids.emplace(std::string_view(m_names.back()), id);
        return id;
    }

    std::string_view name(quint16 id) {
        std::shared_lock lock(m_mutex);
        return m_names.at(id);
    }

private:
    static constexpr size_t kMaxKeys = 60000;
    std::shared_mutex m_mutex;
    std::deque<std::string> m_names;
    std::unordered_map<std::string_view, quint16> m_ids;
};

} // namespace

Key::Key(QStringView name) : m_id(KeyTable::instance().intern(name.toUtf8().toStdString())) {}

Key::Key(const char* name) : m_id(KeyTable::instance().intern(name)) {}

Key Key::fromUtf8(std::string_view name) {
    // Parsing thousands of records asks for the same few keys again and again.
    thread_local std::unordered_map<std::string, quint16> recent;
    auto found = recent.find(std::string(name));
    if (found != recent.end())
        return Key(found->second);
    quint16 id = KeyTable::instance().intern(name);
    if (recent.size() < 4096)
        recent.emplace(std::string(name), id);
    return Key(id);
}

QString Key::name() const {
    auto utf8 = utf8Name();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string_view Key::utf8Name() const {
    return keyName(m_id);
}

std::string_view keyName(quint16 id) {
    return KeyTable::instance().name(id);
}

} // namespace tarnwick

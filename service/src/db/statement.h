#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tarnwick::service {

// One use of a cached prepared statement: bind, step, read columns. The statement is reset
// when the handle goes away, so the cache can hand it out again.
class Statement {
public:
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept;
    ~Statement();

    template <std::integral T>
    requires(!std::same_as<T, bool>) Statement& bind(int index, T value) {
        return bindInteger(index, static_cast<std::int64_t>(value));
    }
    Statement& bind(int index, bool value) { return bindInteger(index, value ? 1 : 0); }
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, const std::string& value) {
        return bind(index, std::string_view(value));
    }
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, std::nullopt_t);
    Statement& bind(int index, const std::optional<std::int64_t>& value);
    Statement& bind(int index, const std::optional<std::string>& value);
    Statement& bindBlob(int index, std::string_view bytes);

    // Advances to the next row; false when the statement has finished.
    bool step();
    // Runs a statement that returns no rows.
    void run();

    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    bool boolean(int column) const { return integer(column) != 0; }
    std::string text(int column) const;
    std::string blob(int column) const;
    std::optional<std::int64_t> optionalInteger(int column) const;
    std::optional<std::string> optionalText(int column) const;

private:
    Statement& bindInteger(int index, std::int64_t value);
    void check(int code) const;

    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

} // namespace tarnwick::service

#include "db/database.h"

#include "db/database_error.h"
#include "db/schema.h"

#include <sqlite3.h>

namespace tarnwick::service {

Database::Database(const std::string& path) {
    // NOMUTEX turns off SQLite's own locking; mutex_, held by each Transaction, is what keeps
    // threads apart.
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw DatabaseError("cannot open " + path + ": " + message);
    }
    exec("PRAGMA journal_mode = WAL");
    exec("PRAGMA synchronous = NORMAL");
    exec("PRAGMA foreign_keys = ON");
    // Waits up to 5000 ms for a lock held by another connection before failing with busy.
    exec("PRAGMA busy_timeout = 5000");
    // 64 MiB of page cache: large imports touch many index pages at once.
    exec("PRAGMA cache_size = -65536");
    migrateSchema([this](const char* sql) { exec(sql); },
                  [this]() {
                      Statement s = prepare("PRAGMA user_version");
                      s.step();
                      return static_cast<int>(s.integer(0));
                  });
}

// Cached statements must be finalized first, or sqlite3_close refuses to close the connection.
Database::~Database() {
    for (auto& [sql, stmt] : cache_) {
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db_);
}

void Database::setMailArrivedListener(std::function<void()> listener) {
    std::lock_guard lock(mutex_);
    mailArrived_ = std::move(listener);
}

// The cache is keyed by exact SQL text; std::less<> lets a string_view find an entry without a
// copy. Entries live until the Database is destroyed.
Statement Database::prepare(std::string_view sql) {
    auto found = cache_.find(sql);
    if (found == cache_.end()) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                               SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
            throw DatabaseError(sqlite3_errmsg(db_));
        }
        found = cache_.emplace(std::string(sql), stmt).first;
    }
    return Statement(db_, found->second);
}

void Database::exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw DatabaseError(message);
    }
}

// db_ is declared before lock_, so the mutex is held before BEGIN runs.
Transaction::Transaction(Database& db) : db_(db), lock_(db.mutex_) {
    db_.exec("BEGIN");
}

Transaction::~Transaction() {
    if (!committed_) {
        try {
            db_.exec("ROLLBACK");
        } catch (const DatabaseError&) {
            // Nothing left to undo: SQLite already rolled back after the failure.
        }
    }
}

// If COMMIT throws, committed_ stays false and the destructor rolls back. The listener runs with
// the mutex still held.
void Transaction::commit() {
    db_.exec("COMMIT");
    committed_ = true;
    if (mailArrived_ && db_.mailArrived_) {
        db_.mailArrived_();
    }
}

std::int64_t Transaction::lastInsertRowid() const {
    return sqlite3_last_insert_rowid(db_.db_);
}

int Transaction::changes() const {
    return sqlite3_changes(db_.db_);
}

} // namespace tarnwick::service

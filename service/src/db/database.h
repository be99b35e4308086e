#pragma once

#include "db/statement.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tarnwick::service {

class Transaction;

// The one SQLite connection of the service. All access goes through a Transaction, which
// holds the connection's lock: requests, the scheduler and the demo generator take turns.
class Database {
public:
    // Opens (or creates) the file and brings its schema up to date.
    explicit Database(const std::string& path);
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Called after a transaction that delivered mail into the synchronised set commits.
    void setMailArrivedListener(std::function<void()> listener);

private:
    friend class Transaction;

    Statement prepare(std::string_view sql);
    void exec(const char* sql);

    sqlite3* db_ = nullptr;
    std::mutex mutex_;
    std::map<std::string, sqlite3_stmt*, std::less<>> cache_;
    std::function<void()> mailArrived_;
};

class Transaction {
public:
    explicit Transaction(Database& db);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    void commit();

    template <class... Args> Statement query(std::string_view sql, const Args&... args) {
        Statement statement = db_.prepare(sql);
        int index = 1;
        (statement.bind(index++, args), ...);
        return statement;
    }

    // Runs a statement that returns no rows.
    template <class... Args> void run(std::string_view sql, const Args&... args) {
        query(sql, args...).run();
    }

    std::int64_t lastInsertRowid() const;
    int changes() const;

    // Marks that a message entered the synchronised set, so waiting clients are woken
    // once the transaction commits.
    void markMailArrived() { mailArrived_ = true; }

private:
    Database& db_;
    std::unique_lock<std::mutex> lock_;
    bool committed_ = false;
    bool mailArrived_ = false;
};

} // namespace tarnwick::service

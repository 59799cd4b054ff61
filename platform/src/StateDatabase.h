// The process's one connection to "<state folder>/state.db". Opened on first use, reopened when
// the state folder changes, and guarded by one mutex: a caller holds the connection while it uses it.
// A thread may acquire it again while it holds it, so that one change can span several calls. Closing
// it, and the end of the process, checkpoint the write-ahead log into the database file, so that the
// file alone holds the state.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::detail {

// A failed database call: what was done, on which database, and SQLite's message.
class StateDatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class StateDatabase {
public:
    class Statement;
    class Transaction;

    // Holds the process lock for as long as it lives.
    class Connection {
    public:
        Connection(Connection&& other) noexcept = default;
        Connection& operator=(Connection&&) = delete;
        ~Connection();

        // Statements are kept prepared for the process's connection: preparing the same text at
        // every registry call was most of what the call cost.
        Statement Prepare(std::string_view sql);
        // Runs SQL that takes no parameters and gives no rows.
        void Execute(const char* sql);
        // Runs a module's CREATE ... IF NOT EXISTS text once for each database the process opens,
        // not at every call: parsing it every time was most of what a registry read cost.
        void EnsureSchema(const char* sql);
        // Rows changed by the last write.
        int Changes() const;
        sqlite3* Handle() const { return db_; }

    private:
        friend class StateDatabase;
        Connection(std::unique_lock<std::recursive_mutex> lock, sqlite3* db) : lock_(std::move(lock)), db_(db) {}
        std::unique_lock<std::recursive_mutex> lock_;
        sqlite3* db_;
    };

    // A prepared statement the connection keeps for the next call with the same text.
    struct CachedStatement {
        sqlite3_stmt* statement = nullptr;
        bool inUse = false;
        bool finalizeOnRelease = false;  // the connection closed while it was in use
        bool abandoned = false;          // inherited through fork(): the parent's, never touched here
    };

    // One prepared statement; parameters are bound, never spliced into the text. Indexes start at 1.
    class Statement {
    public:
        Statement(sqlite3* db, std::string_view sql);
        // Borrows the connection's kept statement, which it resets and hands back at its end.
        Statement(sqlite3* db, std::shared_ptr<CachedStatement> cached);
        ~Statement();
        Statement(Statement&& other) noexcept;
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;
        Statement& operator=(Statement&&) = delete;

        Statement& Bind(int index, std::int64_t value);
        Statement& Bind(int index, std::string_view text);
        Statement& BindBlob(int index, std::span<const std::uint8_t> data);
        // True while there is a row to read.
        bool Step();
        std::int64_t Int64(int column) const;
        std::string Text(int column) const;
        std::span<const std::uint8_t> Blob(int column) const;

    private:
        void Check(int rc, const char* what) const;
        sqlite3* db_;
        sqlite3_stmt* statement_ = nullptr;
        std::shared_ptr<CachedStatement> cached_;
    };

    // BEGIN IMMEDIATE now, so that a writer waits for the write lock up front instead of failing
    // halfway; rolled back unless committed. Inside another transaction of the connection it is a
    // savepoint of that one: its commit keeps its changes for the outer one to commit.
    class Transaction {
    public:
        explicit Transaction(Connection& connection) : Transaction(connection.Handle()) {}
        explicit Transaction(sqlite3* db);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void Commit();

    private:
        sqlite3* db_;
        bool nested_ = false;
        bool open_ = true;
    };

    // The connection for the current state folder, locked for the caller; throws StateDatabaseError,
    // also when the state folder changed while this thread holds the connection of another.
    static Connection Acquire();
    // Checkpoints and closes the connection (when this thread holds it, as soon as it lets go); the
    // next Acquire opens it again.
    static void Close();
};

}  // namespace platform::detail

#include "StateDatabase.h"

#include "platform/State.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <sqlite3.h>
#include <unistd.h>

namespace platform::detail {

namespace {

constexpr int kBusyTimeoutMilliseconds = 10000;

// Each step brings the schema from the version before it to its own; add steps, never edit one.
struct Migration {
    int version;
    const char* sql;
};
constexpr Migration kMigrations[] = {
    {1,
     "CREATE TABLE registry_key ("
     "  hive INTEGER NOT NULL,"
     "  owner TEXT NOT NULL,"
     "  path TEXT NOT NULL COLLATE NOCASE,"
     "  parent TEXT NOT NULL COLLATE NOCASE,"
     "  PRIMARY KEY (hive, owner, path));"
     "CREATE INDEX registry_key_parent ON registry_key (hive, owner, parent);"
     "CREATE TABLE registry_value ("
     "  hive INTEGER NOT NULL,"
     "  owner TEXT NOT NULL,"
     "  path TEXT NOT NULL COLLATE NOCASE,"
     "  name TEXT NOT NULL COLLATE NOCASE,"
     "  type INTEGER NOT NULL,"
     "  data BLOB NOT NULL,"
     "  PRIMARY KEY (hive, owner, path, name));"
     "PRAGMA user_version = 1;"},
};
constexpr int kSchemaVersion = kMigrations[std::size(kMigrations) - 1].version;

// Never destroyed: other modules' static destructors may still use the registry at exit.
struct Shared {
    std::recursive_mutex mutex;
    sqlite3* db = nullptr;
    std::string file;
    pid_t pid = 0;
    int users = 0;                     // connections handed out and not yet let go (one thread's, nested)
    bool closeWhenIdle = false;        // a Close came while this thread held the connection
    bool exiting = false;              // the process is ending: every use closes after itself
    std::vector<const char*> schemas;  // the texts EnsureSchema ran on this opening of the database
    std::unordered_map<std::string, std::shared_ptr<StateDatabase::CachedStatement>> statements;
};

// Before the connection closes: a statement someone still holds is finalized when they let go.
void ForgetStatements(Shared& shared, bool finalize)
{
    for (auto& [sql, cached] : shared.statements) {
        if (!finalize)
            cached->abandoned = true;
        else if (cached->inUse)
            cached->finalizeOnRelease = true;
        else
            sqlite3_finalize(cached->statement);
    }
    shared.statements.clear();
}

Shared& TheShared()
{
    static Shared* shared = new Shared;
    return *shared;
}

[[noreturn]] void Throw(sqlite3* db, const std::string& what)
{
    const char* file = db != nullptr ? sqlite3_db_filename(db, "main") : nullptr;
    throw StateDatabaseError(what + " (" + (file != nullptr ? file : "state database") +
                             "): " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory"));
}

void Exec(sqlite3* db, const char* sql, const char* what)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        Throw(db, what);
}

// Moves what the write-ahead log holds into the database file and empties the log, so that the file
// alone is the state (a copy of it, a backup); then closes. A checkpoint that cannot finish (another
// process reads for longer than the busy timeout) leaves the log to that process's close; nothing is lost.
// The caller holds the mutex.
void CloseShared(Shared& shared)
{
    ForgetStatements(shared, shared.db != nullptr && shared.pid == getpid());
    if (shared.db != nullptr && shared.pid == getpid()) {
        sqlite3_wal_checkpoint_v2(shared.db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        sqlite3_close_v2(shared.db);
    }
    shared.db = nullptr;
    shared.file.clear();
    shared.schemas.clear();
    shared.closeWhenIdle = false;
}

// The process does not close the connection itself: at its end this does.
void CloseAtExit()
{
    Shared& shared = TheShared();
    std::lock_guard lock(shared.mutex);
    shared.exiting = true;
    if (shared.users == 0)
        CloseShared(shared);
}

// Switching a new database to WAL needs a lock that SQLite does not wait for, so a second process
// opening the same new database at that moment retries within the busy timeout.
void UseWriteAheadLog(sqlite3* db)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMilliseconds);
    for (;;) {
        const int rc = sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            return;
        if ((rc & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() > deadline)
            Throw(db, "choosing the journal");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::int64_t SchemaVersion(sqlite3* db)
{
    StateDatabase::Statement query(db, "PRAGMA user_version");
    return query.Step() ? query.Int64(0) : 0;
}

void Migrate(sqlite3* db)
{
    if (SchemaVersion(db) == kSchemaVersion)
        return;
    // Another process may be opening a new database too: under the write lock one migrates and
    // the other finds the work done.
    StateDatabase::Transaction transaction(db);
    const std::int64_t current = SchemaVersion(db);
    if (current > kSchemaVersion)
        throw StateDatabaseError("state database schema version " + std::to_string(current) +
                                 " is newer than this platform's " + std::to_string(kSchemaVersion));
    for (const Migration& migration : kMigrations)
        if (migration.version > current)
            Exec(db, migration.sql, "migrating the state database");
    transaction.Commit();
}

}  // namespace

StateDatabase::Statement::Statement(sqlite3* db, std::string_view sql) : db_(db)
{
    Check(sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr), "preparing");
}

StateDatabase::Statement::Statement(sqlite3* db, std::shared_ptr<CachedStatement> cached)
    : db_(db), statement_(cached->statement), cached_(std::move(cached))
{
    cached_->inUse = true;
}

StateDatabase::Statement::~Statement()
{
    if (!cached_) {
        sqlite3_finalize(statement_);
        return;
    }
    if (cached_->abandoned) {
        // left as it is
    } else if (cached_->finalizeOnRelease) {
        sqlite3_finalize(statement_);
    } else {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    cached_->inUse = false;
}

StateDatabase::Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), statement_(other.statement_), cached_(std::move(other.cached_))
{
    other.statement_ = nullptr;
}

void StateDatabase::Statement::Check(int rc, const char* what) const
{
    if (rc != SQLITE_OK)
        Throw(db_, what);
}

StateDatabase::Statement& StateDatabase::Statement::Bind(int index, std::int64_t value)
{
    Check(sqlite3_bind_int64(statement_, index, value), "binding");
    return *this;
}

StateDatabase::Statement& StateDatabase::Statement::Bind(int index, std::string_view text)
{
    // A null pointer would bind SQL NULL; an empty text is still text.
    Check(sqlite3_bind_text(statement_, index, text.data() != nullptr ? text.data() : "", static_cast<int>(text.size()),
                            SQLITE_TRANSIENT),
          "binding");
    return *this;
}

StateDatabase::Statement& StateDatabase::Statement::BindBlob(int index, std::span<const std::uint8_t> data)
{
    if (data.empty())
        Check(sqlite3_bind_zeroblob(statement_, index, 0), "binding");
    else
        Check(sqlite3_bind_blob(statement_, index, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT),
              "binding");
    return *this;
}

bool StateDatabase::Statement::Step()
{
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    Throw(db_, "running a statement");
}

std::int64_t StateDatabase::Statement::Int64(int column) const
{
    return sqlite3_column_int64(statement_, column);
}

std::string StateDatabase::Statement::Text(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return text != nullptr ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                           : std::string();
}

std::span<const std::uint8_t> StateDatabase::Statement::Blob(int column) const
{
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
    if (data == nullptr)
        return {};
    return {data, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
}

StateDatabase::Transaction::Transaction(sqlite3* db) : db_(db), nested_(sqlite3_get_autocommit(db) == 0)
{
    Exec(db_, nested_ ? "SAVEPOINT state_change" : "BEGIN IMMEDIATE", "starting a write");
}

StateDatabase::Transaction::~Transaction()
{
    if (open_)
        sqlite3_exec(db_, nested_ ? "ROLLBACK TO state_change; RELEASE state_change" : "ROLLBACK", nullptr, nullptr,
                     nullptr);
}

void StateDatabase::Transaction::Commit()
{
    Exec(db_, nested_ ? "RELEASE state_change" : "COMMIT", "committing a write");
    open_ = false;
}

StateDatabase::Connection::~Connection()
{
    if (!lock_.owns_lock())
        return;
    Shared& shared = TheShared();
    if (--shared.users == 0 && (shared.closeWhenIdle || shared.exiting))
        CloseShared(shared);
}

StateDatabase::Statement StateDatabase::Connection::Prepare(std::string_view sql)
{
    // The caller holds the connection, and so the shared lock.
    auto& statements = TheShared().statements;
    const auto found = statements.find(std::string(sql));
    if (found != statements.end()) {
        // The same text again while the first is still stepping (a nested call) gets one of its own.
        if (found->second->inUse)
            return Statement(db_, sql);
        return Statement(db_, found->second);
    }
    auto cached = std::make_shared<CachedStatement>();
    if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &cached->statement,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(cached->statement);
        Throw(db_, "preparing");
    }
    statements.emplace(std::string(sql), cached);
    return Statement(db_, std::move(cached));
}

void StateDatabase::Connection::Execute(const char* sql)
{
    Exec(db_, sql, "running a statement");
}

void StateDatabase::Connection::EnsureSchema(const char* sql)
{
    // The caller holds the connection, and so the shared lock.
    auto& schemas = TheShared().schemas;
    if (std::find(schemas.begin(), schemas.end(), sql) != schemas.end())
        return;
    Exec(db_, sql, "creating a module's tables");
    // Inside a transaction the tables go again if it is rolled back, so only a committed run counts.
    if (sqlite3_get_autocommit(db_) != 0)
        schemas.push_back(sql);
}

int StateDatabase::Connection::Changes() const
{
    return sqlite3_changes(db_);
}

StateDatabase::Connection StateDatabase::Acquire()
{
    Shared& shared = TheShared();
    std::unique_lock lock(shared.mutex);
    const std::string file = platform::StateDirectory() + "/state.db";
    if (shared.db != nullptr && shared.pid != getpid()) {
        // Inherited through fork(): SQLite must not use it here, and closing it could disturb the
        // parent's locks, so it is left alone and a connection of our own is opened.
        // Its statements belong to the parent's connection too: dropped, never finalized here.
        ForgetStatements(shared, false);
        shared.db = nullptr;
        shared.users = 0;
        shared.schemas.clear();
    }
    if (shared.db != nullptr && shared.file != file) {
        if (shared.users > 0)
            throw StateDatabaseError("the state folder changed to " + file + " during a change of " + shared.file);
        CloseShared(shared);
    }
    if (shared.db == nullptr) {
        sqlite3* db = nullptr;
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
            const std::string message = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close_v2(db);
            throw StateDatabaseError("opening the state database (" + file + "): " + message);
        }
        try {
            sqlite3_busy_timeout(db, kBusyTimeoutMilliseconds);
            UseWriteAheadLog(db);
            Migrate(db);
        } catch (...) {
            sqlite3_close_v2(db);
            throw;
        }
        shared.db = db;
        shared.file = file;
        shared.pid = getpid();
        // Once per program; a forked child inherits it and closes its own connection with it.
        static std::once_flag atExit;
        std::call_once(atExit, [] { std::atexit(CloseAtExit); });
    }
    ++shared.users;
    return Connection(std::move(lock), shared.db);
}

void StateDatabase::Close()
{
    Shared& shared = TheShared();
    std::lock_guard lock(shared.mutex);
    if (shared.users > 0)
        shared.closeWhenIdle = true;
    else
        CloseShared(shared);
}

}  // namespace platform::detail

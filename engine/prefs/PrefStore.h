#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// The player's preferences and small saved state, one SQLite file per application. Every write is
// committed to the file before the call returns, so a crashed or killed process keeps everything it
// was told was written; the disk itself is synced at the log's checkpoints.
// One store is used from one thread at a time; other processes may open the same file.
class PrefStore {
public:
    enum class Kind { Int, Text };
    struct Entry {
        std::string key;
        Kind kind;
        int intValue;           // meaningful when kind == Int
        std::string textValue;  // meaningful when kind == Text
    };

    // How long a call waits for another process that holds the file before it gives up.
    static constexpr int defaultBusyTimeoutMs = 5000;

    // Opens or creates the store (and its parent folders). A file that is damaged or belongs to
    // something else throws engine::Error naming it, and is left exactly as it was.
    static std::unique_ptr<PrefStore> open(const std::string& path, int busyTimeoutMs = defaultBusyTimeoutMs);
    // The same, except that a file which is there but cannot be used as a store (damaged, someone
    // else's) is renamed to <path>.damaged-<n> with a log line and a fresh store begins: the
    // browser's way, where nobody can mend a file by hand. Other failures still throw.
    static std::unique_ptr<PrefStore> openOrSetAside(const std::string& path, int busyTimeoutMs = defaultBusyTimeoutMs);
    static std::unique_ptr<PrefStore> openInMemory();
    // $XDG_DATA_HOME/<appFolder>/prefs.sqlite, else $HOME/.local/share/<appFolder>/prefs.sqlite,
    // else ./<appFolder>/prefs.sqlite.
    static std::string defaultPath(const std::string& appFolder);
    // Called after every write that reached the file: the browser copies its file system to
    // IndexedDB then. One observer for the process; empty for none.
    static void setWriteObserver(std::function<void()> observer);

    ~PrefStore();
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    bool hasKey(const std::string& key) const;
    // An entry of the other kind reads as the default and logs a warning.
    int getInt(const std::string& key, int defaultValue) const;
    std::string getString(const std::string& key, const std::string& defaultValue) const;
    // Writes replace an entry of either kind; a failed write throws engine::Error.
    void setInt(const std::string& key, int value);
    void setString(const std::string& key, const std::string& value);
    void deleteKey(const std::string& key);
    void deleteAll();
    // Sorted by key, byte by byte.
    std::vector<Entry> entries() const;
    // ":memory:" for a store that lives only in memory.
    const std::string& path() const { return path_; }

private:
    enum Statement { Select, Upsert, Delete, DeleteAll, SelectAll, StatementCount };
    PrefStore(sqlite3* db, std::string path);
    sqlite3_stmt* prepared(Statement which) const;
    [[noreturn]] void fail(const std::string& place, const std::string& what) const;
    void bindKey(sqlite3_stmt* st, const std::string& key) const;
    // Runs the prepared select for `key`: true with a row to read, false when the key is absent.
    bool selectRow(sqlite3_stmt* st, const std::string& key) const;
    void runWrite(sqlite3_stmt* st, const std::string& place);

    sqlite3* db_;
    std::string path_;
    bool wal_ = false;  // the store keeps a write-ahead log (not the browser's build)
    mutable sqlite3_stmt* statements_[StatementCount] = {};
};

// The store the running game uses. The runner installs one opened from --prefs; without that an
// in-memory store appears on first use, so unit tests and tools need no file.
class Prefs {
public:
    static PrefStore& store();
    // Passing nullptr drops the current store; the next store() call makes a fresh in-memory one.
    static void use(std::unique_ptr<PrefStore> store);
};

}  // namespace engine

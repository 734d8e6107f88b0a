#include "engine/prefs/PrefStore.h"

#include <functional>

#include <fmt/format.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "engine/core/Error.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// "SPRF" in the header, so that a store is told apart from any other SQLite file before a single
// table is looked at.
constexpr int kApplicationId = 0x53505246;
constexpr int kStoreVersion = 1;
constexpr const char* kMemoryPath = ":memory:";
// The write-ahead log is copied into the store and begun again after this many pages (one page per
// write, for a store of this size), and is cut back to this many bytes when it begins again.
constexpr int kLogPagesBeforeCheckpoint = 32;
constexpr int kLogBytesKept = 64 * 1024;

// The value column has no declared type so SQLite keeps what was bound (integer or text) and the
// kind needs no column of its own; the check keeps hand edits from sneaking in other kinds.
// Opening compares the stored text of this statement, so it is part of the file format: change it
// only together with kStoreVersion.
constexpr const char* kCreateTable =
    "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL CHECK (typeof(value) = 'text' OR "
    "(typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647))) WITHOUT ROWID";

const char* kStatementSql[] = {
    "SELECT value FROM prefs WHERE key = ?1",
    "INSERT INTO prefs (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value",
    "DELETE FROM prefs WHERE key = ?1",
    "DELETE FROM prefs",
    "SELECT key, value FROM prefs ORDER BY key",
};

// Resets on scope exit: a statement left stepping would pin an old snapshot of the file and hide
// what other processes write.
struct StepScope {
    sqlite3_stmt* st;
    ~StepScope() {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};

std::string columnText(sqlite3_stmt* st, int column) {
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    int bytes = sqlite3_column_bytes(st, column);
    return text && bytes > 0 ? std::string(text, static_cast<size_t>(bytes)) : std::string();
}

const char* describeColumn(sqlite3_stmt* st, int column) {
    switch (sqlite3_column_type(st, column)) {
        case SQLITE_INTEGER: return "an integer";
        case SQLITE_TEXT: return "text";
        case SQLITE_FLOAT: return "a real number";
        case SQLITE_BLOB: return "a blob";
        default: return "null";
    }
}

bool holdsInt(sqlite3_stmt* st, int column) {
    if (sqlite3_column_type(st, column) != SQLITE_INTEGER) return false;
    sqlite3_int64 v = sqlite3_column_int64(st, column);
    return v >= INT_MIN && v <= INT_MAX;
}

// An operating-system failure in the words a player or designer can act on.
std::string systemReason(int err) {
    switch (err) {
        case ENOSPC: return "the disk is full";
        case EDQUOT: return "the disk quota is used up";
        case EROFS: return "the file system is read-only";
        case EACCES:
        case EPERM: return "permission denied";
        case ENOENT: return "no such file or folder";
        case ENOTDIR: return "a part of the path is a file, not a folder";
        case EISDIR: return "is a folder, not a file";
        case ENAMETOOLONG: return "the path is too long";
        case ELOOP: return "too many symbolic links in the path";
        default: return "";
    }
}

// SQLite tries again read-only, or without creating, when a file does not open, and keeps the last
// try's error (mostly "no such file"): the first one is asked again of the system. Only for a file
// this process has not opened otherwise (closing a descriptor drops the process's locks on the
// file); a file the probe makes is taken away again.
int openErrno(const std::string& file) {
    std::error_code ec;
    const bool existed = fs::exists(file, ec) || ec;
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | (existed ? 0 : O_CREAT | O_EXCL), 0644);
    if (fd < 0) return errno;
    ::close(fd);
    if (!existed) ::unlink(file.c_str());
    return 0;
}

// What stopped SQLite: the operating system's reason when there is one (a full disk, a read-only
// file system, no permission), before SQLite's own message, which names none of them.
std::string realReason(sqlite3* db, int rc) {
    const int primary = rc & 0xff;
    const int sysErr = db ? sqlite3_system_errno(db) : 0;
    if (primary == SQLITE_FULL) return "the disk is full";
    // The system's error is the last one SQLite met, which belongs to this failure only when the
    // failure is of a file.
    const bool ofAFile = primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR || primary == SQLITE_READONLY ||
                         primary == SQLITE_PERM;
    if (std::string reason = ofAFile ? systemReason(sysErr) : ""; !reason.empty()) return reason;
    if (primary == SQLITE_READONLY) return "the store is read-only";
    return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

// The first folder of `folder` that exists is what decides whether the rest can be made there.
std::string whyNoFolder(const fs::path& folder, const std::error_code& made) {
    std::error_code ec;
    for (fs::path p = folder; !p.empty(); p = p.parent_path()) {
        auto status = fs::status(p, ec);
        if (fs::exists(status)) {
            if (!fs::is_directory(status)) return p.string() + " is a file, not a folder";
            break;
        }
        if (p == p.parent_path()) break;
    }
    std::string reason = systemReason(made.value());
    return reason.empty() ? made.message() : reason;
}

// Set-up talks to a connection that may not be ours yet, so failures are plain messages here and
// become engine::Error (with the file name) in one place.
struct SetupFailure {
    std::string message;
};

SetupFailure failure(sqlite3* db, int rc, const std::string& detail) {
    int primary = rc & 0xff;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
        return {"damaged or not an SQLite database (" + detail + ")"};
    const std::string reason = realReason(db, rc);
    return {"cannot set up the preference store (" + (reason != sqlite3_errmsg(db) || detail.empty() ? reason : detail) +
            ")"};
}

void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string message = err ? err : sqlite3_errmsg(db);
        sqlite3_free(err);
        throw failure(db, rc, message);
    }
}

// Runs a statement that yields at most one row and gives its first column as text.
std::string queryOne(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) throw failure(db, rc, sqlite3_errmsg(db));
    rc = sqlite3_step(st);
    std::string out = rc == SQLITE_ROW ? columnText(st, 0) : std::string();
    std::string error = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw failure(db, rc, error);
    return out;
}

void checkOurs(sqlite3* db) {
    long appId = std::strtol(queryOne(db, "PRAGMA application_id").c_str(), nullptr, 10);
    if (appId != kApplicationId)
        throw SetupFailure{fmt::format("an SQLite database that is not a preference store (application id {:#x})",
                                       static_cast<unsigned long>(appId) & 0xffffffffUL)};
    int version = std::atoi(queryOne(db, "PRAGMA user_version").c_str());
    if (version > kStoreVersion)
        throw SetupFailure{fmt::format("preference store version {} is newer than this build reads ({})", version,
                                       kStoreVersion)};
    std::string objects = queryOne(db, "SELECT count(*) FROM sqlite_schema");
    std::string layout = queryOne(db, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'");
    if (version != kStoreVersion || objects != "1" || layout != kCreateTable)
        throw SetupFailure{"an SQLite database with a layout that is not a preference store"};
    // Catches damaged pages now rather than in the middle of play; a store is small enough for it.
    std::string health = queryOne(db, "PRAGMA quick_check(1)");
    if (health != "ok") throw SetupFailure{"damaged preference store (" + health + ")"};
}

// Only a database without a single page is taken as new; anything else has to prove it is ours
// before the first byte is written, and nothing is written if it is not.
void prepareSchema(sqlite3* db) {
    if (queryOne(db, "PRAGMA page_count") != "0") {
        checkOurs(db);
        return;
    }
    // Two processes may both find the file empty; the write lock makes the second one see the
    // first one's tables. (Inside a write transaction page_count already counts the first page, so
    // emptiness is asked of the header and the schema instead.)
    exec(db, "BEGIN IMMEDIATE");
    try {
        if (queryOne(db, "SELECT count(*) FROM sqlite_schema") != "0" || queryOne(db, "PRAGMA application_id") != "0" ||
            queryOne(db, "PRAGMA user_version") != "0") {
            exec(db, "ROLLBACK");
            checkOurs(db);
            return;
        }
        exec(db, kCreateTable);
        exec(db, fmt::format("PRAGMA application_id = {}", kApplicationId).c_str());
        exec(db, fmt::format("PRAGMA user_version = {}", kStoreVersion).c_str());
        exec(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::string envVar(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

}  // namespace

namespace {
// SQLite hands each connection's page cache a block for twenty pages at once and writes into
// every one of them: 170 KB of fresh memory at start-up for a store of a few pages. Pages then
// come one at a time, as they are read. Only takes effect before SQLite's first use.
void takePagesAsNeeded() {
    static const bool once = [] {
        (void)sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
        return true;
    }();
    (void)once;
}
}  // namespace

std::unique_ptr<PrefStore> PrefStore::open(const std::string& path, int busyTimeoutMs) {
    takePagesAsNeeded();
    if (path.empty()) throw Error("", "", "the preference store path is empty");
    if (path == kMemoryPath) return openInMemory();

    std::error_code ec;
    auto status = fs::status(path, ec);
    bool fresh = !fs::exists(status) || (fs::is_regular_file(status) && fs::file_size(path, ec) == 0 && !ec);
    fs::path parent = fs::path(path).parent_path();
    if (fresh && !parent.empty()) {
        fs::create_directories(parent, ec);
        if (ec) throw Error(path, "", "cannot create the folder " + parent.string() + " (" + whyNoFolder(parent, ec) + ")");
    }

    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | (fresh ? SQLITE_OPEN_CREATE : 0);
    if (fs::is_directory(status)) throw Error(path, "", "cannot open the preference store (is a folder, not a file)");
    // What this open makes beside the store is taken away again when the open fails, so that a
    // refused or full disk keeps no litter (a stray -shm would be taken for a live reader).
    const bool hadWal = fs::exists(path + "-wal", ec), hadShm = fs::exists(path + "-shm", ec);
    auto removeLitter = [&] {
        std::error_code ignored;
        if (!hadWal) fs::remove(path + "-wal", ignored);
        if (!hadShm) fs::remove(path + "-shm", ignored);
        if (fresh && fs::exists(path, ignored) && fs::file_size(path, ignored) == 0) fs::remove(path, ignored);
    };
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = realReason(db, rc);
        sqlite3_close_v2(db);
        if (std::string probed = systemReason(openErrno(path)); !probed.empty()) message = probed;
        removeLitter();
        throw Error(path, "", std::string(fresh ? "cannot create" : "cannot open") + " the preference store (" + message + ")");
    }
    // SQLite falls back to reading a file it may not write; a store has to take writes, and the
    // reason it cannot is the system's (SQLite holds no descriptor that could write the file, so
    // the probe disturbs none of its locks).
    if (sqlite3_db_readonly(db, "main") == 1) {
        sqlite3_close_v2(db);
        std::string reason = systemReason(openErrno(path));
        removeLitter();
        throw Error(path, "", "cannot write to the preference store (" + (reason.empty() ? "the file is read-only" : reason) + ")");
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busyTimeoutMs);
    // Closing the last connection to a WAL database checkpoints it. A log left by someone else
    // would then be copied into a file that has not been shown to be ours yet; a log this open
    // makes itself is empty, and letting the close remove it leaves no litter next to a refused file.
    if (fs::exists(path + "-wal", ec)) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    std::string mode;
    try {
        prepareSchema(db);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        // WAL: a commit is one append to the log instead of a journal written and the database
        // synced, which matters when every single setting is its own commit (a won level's, in the
        // middle of play); and a process that only reads the store never holds up one that writes.
        // synchronous=NORMAL leaves the sync to the checkpoints: a commit is in the log before the
        // call returns, so a crashed or killed process loses nothing and the file is never left
        // damaged; only a power cut can take the commits since the last checkpoint back.
        // A build without WAL (the browser's: its file system has no shared memory) keeps the
        // rollback journal, deleted after each commit, and says nothing; there every commit stays
        // synced, since a journal left half synced can damage the file.
        const bool walBuilt = sqlite3_compileoption_used("OMIT_WAL") == 0;
        mode = queryOne(db, walBuilt ? "PRAGMA journal_mode = WAL" : "PRAGMA journal_mode = DELETE");
        if (walBuilt && mode != "wal")
            Log::warning(path + ": the store stays in journal mode '" + mode +
                         "'; writes are still synced, only slower");
        exec(db, mode == "wal" ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = FULL");
        if (mode == "wal") {
            // A store is a few pages and every write is its own commit: left to the defaults the log
            // grows to 4 MB before it is copied back, and is never made smaller again. On a nearly
            // full disk that log is what fills it.
            exec(db, fmt::format("PRAGMA wal_autocheckpoint = {}", kLogPagesBeforeCheckpoint).c_str());
            exec(db, fmt::format("PRAGMA journal_size_limit = {}", kLogBytesKept).c_str());
        }
    } catch (const SetupFailure& setup) {
        sqlite3_close_v2(db);
        removeLitter();
        throw Error(path, "", setup.message);
    }
    auto store = std::unique_ptr<PrefStore>(new PrefStore(db, path));
    store->wal_ = mode == "wal";
    // The game's first write comes in the middle of play (a won level): compiling its statement
    // now keeps the parse of the SQL out of that frame. A refusal here is left for that write to
    // report, where it has always been reported.
    try {
        (void)store->prepared(Upsert);
    } catch (const Error&) {
    }
    return store;
}

std::unique_ptr<PrefStore> PrefStore::openOrSetAside(const std::string& path, int busyTimeoutMs) {
    try {
        return open(path, busyTimeoutMs);
    } catch (const Error& refused) {
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) throw;
        // Nothing of the old file is lost: it moves aside whole, with its journal, under a name no
        // earlier set-aside store has.
        std::string aside;
        for (int n = 1;; ++n) {
            aside = path + ".damaged-" + std::to_string(n);
            if (!fs::exists(aside, ec)) break;
        }
        fs::rename(path, aside, ec);
        if (ec) throw;
        for (const char* side : {"-journal", "-wal", "-shm"})
            if (fs::exists(path + side, ec)) fs::rename(path + side, aside + side, ec);
        Log::warning(std::string(refused.what()) + "; set aside as " + aside + ", a fresh store begins");
        return open(path, busyTimeoutMs);
    }
}

std::unique_ptr<PrefStore> PrefStore::openInMemory() {
    takePagesAsNeeded();
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(kMemoryPath, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    try {
        if (rc != SQLITE_OK) throw SetupFailure{sqlite3_errstr(rc)};
        sqlite3_extended_result_codes(db, 1);
        prepareSchema(db);
    } catch (const SetupFailure& setup) {
        sqlite3_close_v2(db);
        throw Error(kMemoryPath, "", setup.message);
    }
    return std::unique_ptr<PrefStore>(new PrefStore(db, kMemoryPath));
}

std::string PrefStore::defaultPath(const std::string& appFolder) {
    // Relative XDG values are to be ignored; they would put the store wherever the game was started.
    std::string xdg = envVar("XDG_DATA_HOME");
    if (!xdg.empty() && xdg.front() == '/') return (fs::path(xdg) / appFolder / "prefs.sqlite").string();
    std::string home = envVar("HOME");
    if (!home.empty()) return (fs::path(home) / ".local" / "share" / appFolder / "prefs.sqlite").string();
    return (fs::path(".") / appFolder / "prefs.sqlite").string();
}

PrefStore::PrefStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

PrefStore::~PrefStore() {
    for (auto* st : statements_) sqlite3_finalize(st);
    sqlite3_close_v2(db_);
}

sqlite3_stmt* PrefStore::prepared(Statement which) const {
    sqlite3_stmt*& st = statements_[which];
    if (!st && sqlite3_prepare_v3(db_, kStatementSql[which], -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
        fail("", "cannot prepare a statement");
    return st;
}

void PrefStore::fail(const std::string& place, const std::string& what) const {
    throw Error(path_, place, what + " (" + realReason(db_, sqlite3_errcode(db_)) + ")");
}

void PrefStore::bindKey(sqlite3_stmt* st, const std::string& key) const {
    if (sqlite3_bind_text64(st, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8) != SQLITE_OK)
        fail(key, "cannot use this key");
}

namespace {
std::function<void()>& writeObserver() {
    static std::function<void()> observer;
    return observer;
}
}  // namespace

void PrefStore::setWriteObserver(std::function<void()> observer) { writeObserver() = std::move(observer); }

void PrefStore::runWrite(sqlite3_stmt* st, const std::string& place) {
    int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE && wal_ && ((rc & 0xff) == SQLITE_FULL || sqlite3_system_errno(db_) == ENOSPC)) {
        // The disk may be full of our own log: what it holds is copied into the store and the file
        // cut to nothing, then the write is tried once more. The failed write left nothing behind
        // (a single statement outside a transaction is rolled back whole), and it keeps its values.
        sqlite3_reset(st);
        // Tried again also when the log could not be emptied (a reader of another process in the
        // way, a disk too full even for that): part of it may have been, and a refusal then names
        // the write's own reason.
        (void)sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        rc = sqlite3_step(st);
    }
    if (rc != SQLITE_DONE) fail(place, "the write failed");
    if (writeObserver()) writeObserver()();
}

bool PrefStore::selectRow(sqlite3_stmt* st, const std::string& key) const {
    bindKey(st, key);
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail(key, "the read failed");
    return rc == SQLITE_ROW;
}

bool PrefStore::hasKey(const std::string& key) const {
    auto* st = prepared(Select);
    StepScope scope{st};
    return selectRow(st, key);
}

int PrefStore::getInt(const std::string& key, int defaultValue) const {
    auto* st = prepared(Select);
    StepScope scope{st};
    if (!selectRow(st, key)) return defaultValue;
    if (holdsInt(st, 0)) return static_cast<int>(sqlite3_column_int64(st, 0));
    Log::warning(fmt::format("{}: {}: holds {} where an integer was read; using the default {}", path_, key,
                             describeColumn(st, 0), defaultValue));
    return defaultValue;
}

std::string PrefStore::getString(const std::string& key, const std::string& defaultValue) const {
    auto* st = prepared(Select);
    StepScope scope{st};
    if (!selectRow(st, key)) return defaultValue;
    if (sqlite3_column_type(st, 0) == SQLITE_TEXT) return columnText(st, 0);
    Log::warning(fmt::format("{}: {}: holds {} where text was read; using the default \"{}\"", path_, key,
                             describeColumn(st, 0), defaultValue));
    return defaultValue;
}

void PrefStore::setInt(const std::string& key, int value) {
    auto* st = prepared(Upsert);
    StepScope scope{st};
    bindKey(st, key);
    sqlite3_bind_int64(st, 2, value);
    runWrite(st, key);
}

void PrefStore::setString(const std::string& key, const std::string& value) {
    auto* st = prepared(Upsert);
    StepScope scope{st};
    bindKey(st, key);
    if (sqlite3_bind_text64(st, 2, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8) != SQLITE_OK)
        fail(key, "cannot use this value");
    runWrite(st, key);
}

void PrefStore::deleteKey(const std::string& key) {
    auto* st = prepared(Delete);
    StepScope scope{st};
    bindKey(st, key);
    runWrite(st, key);
}

void PrefStore::deleteAll() {
    auto* st = prepared(DeleteAll);
    StepScope scope{st};
    runWrite(st, "");
}

std::vector<PrefStore::Entry> PrefStore::entries() const {
    auto* st = prepared(SelectAll);
    StepScope scope{st};
    std::vector<Entry> out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::string key = columnText(st, 0);
        if (holdsInt(st, 1))
            out.push_back({std::move(key), Kind::Int, static_cast<int>(sqlite3_column_int64(st, 1)), {}});
        else if (sqlite3_column_type(st, 1) == SQLITE_TEXT)
            out.push_back({std::move(key), Kind::Text, 0, columnText(st, 1)});
        else
            Log::warning(fmt::format("{}: {}: holds {}, which is neither kind; left out", path_, key,
                                     describeColumn(st, 1)));
    }
    if (rc != SQLITE_DONE) fail("", "the read failed");
    return out;
}

namespace {
std::unique_ptr<PrefStore>& installedStore() {
    static std::unique_ptr<PrefStore> store;
    return store;
}
}  // namespace

PrefStore& Prefs::store() {
    auto& store = installedStore();
    if (!store) store = PrefStore::openInMemory();
    return *store;
}

void Prefs::use(std::unique_ptr<PrefStore> store) { installedStore() = std::move(store); }

}  // namespace engine

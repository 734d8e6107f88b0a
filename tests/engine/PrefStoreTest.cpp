/*
 * Drives PrefStore through round trips, sharing between processes, a killed writer, damaged and
 * foreign files, full and read-only disks, and the choice of the default path. Tests that need
 * real files use a fixture that gives each its own folder and removes it afterwards. Damage is
 * made behind the store's back, with raw byte writes or direct SQLite calls, and the outcome is
 * judged through PrefStore and by comparing bytes. Tests with a second process start prefs_writer
 * through Child and read its lines from a pipe. Process-wide state, such as environment variables
 * and the installed store, is put back by the test that changes it.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "tests/support/SmallDiskVfs.h"
#include "tests/support/TempContent.h"

// Declared by hand because POSIX asks programs to do so; posix_spawn gets it so that the helper
// inherits the test's environment.
extern char** environ;

using engine::PrefStore;
namespace fs = std::filesystem;

namespace {

// The process id and the test name both go into the folder's name, so tests run in parallel
// processes do not delete each other's files.
class PrefStoreFile : public ::testing::Test {
protected:
    void SetUp() override {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / ("prefstore-" + std::to_string(getpid()) + "-" + info->name());
        // An aborted run may have left a folder under a reused process id, and several tests count
        // entries or expect no file yet.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Only builds the path and creates nothing, so a test can name a file whose folders do not
    // exist.
    std::string file(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

// A missing file reads as an empty string, the same as an empty one; a caller that needs the file
// to exist has to check for that.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// bytes are in the file before the next line opens it.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs SQL on the file through a connection of its own, past all of PrefStore's checks. A failed
// ASSERT here leaves only this helper, not the test that called it.
void rawSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    // SQLite allocates the message and the caller must free it; it is null on success, which
    // sqlite3_free accepts.
    sqlite3_free(err);
    sqlite3_close(db);
}

// A helper process whose standard output the test reads line by line.
struct Child {
    // Above zero only while there is a process to kill or reap; -1 after a failed start or after
    // wait().
    pid_t pid = -1;
    FILE* out = nullptr;

    // Starts prefs_writer with the given arguments and connects its standard output to the pipe.
    // It does not throw: a failed pipe or start leaves pid at -1, so tests assert on pid first.
    explicit Child(std::vector<std::string> args) {
        std::string program = std::string(TEST_BIN_DIR) + "/prefs_writer";
        args.insert(args.begin(), program);
        // These pointers lead into the strings of args, so args must not grow or change once they
        // are taken. The list ends in the null pointer that posix_spawn needs.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child carries these out in order: standard output becomes the write end first, and
        // only then are the two original descriptors closed.
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        // After a failed start the value of pid is unspecified, so it is set back to -1.
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // While the test holds its own copy of the write end, reading never reaches end of file,
        // and a loop that reads until the child is gone would hang.
        close(fds[1]);
        // The stream takes over the read end, so fclose in the destructor closes the descriptor
        // too.
        out = fdopen(fds[0], "r");
    }
    // Ends a helper that would otherwise run on when an assertion leaves the test early. The check
    // on pid matters: kill with -1 would signal every process the user may signal.
    ~Child() {
        if (out) fclose(out);
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // A whole line without its newline, or nothing once the child has stopped writing.
    std::optional<std::string> line() {
        // Lines must fit in 255 characters with their newline. A longer one comes back in pieces,
        // and a piece without a newline counts as no line, just like one cut short by a kill.
        char buffer[256];
        if (!out || !fgets(buffer, sizeof buffer, out)) return std::nullopt;
        std::string s = buffer;
        if (s.empty() || s.back() != '\n') return std::nullopt;
        s.pop_back();
        return s;
    }
    // Blocks until the helper ends and returns the raw status for WIFEXITED and its kin. Setting
    // pid to -1 keeps the destructor from signalling a number that may by then belong to another
    // process. The pipe stays open, so lines left in it can still be read.
    int wait() {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }
};

// Cuts at the last space, so a key may itself contain spaces: "launches 41" gives "launches" and
// 41. The line must contain a space.
std::pair<std::string, int> splitReport(const std::string& line) {
    auto space = line.rfind(' ');
    return {line.substr(0, space), std::atoi(line.c_str() + space + 1)};
}

}  // namespace

TEST_F(PrefStoreFile, ValuesRoundTripAndSurviveReopening) {
    // Keys are outside input: quotes and SQL in them must be plain data.
    const std::map<std::string, int> ints = {{"min", INT_MIN}, {"max", INT_MAX}, {"zero", 0}, {"", -1},
                                             {"'); DROP TABLE prefs; --", 7}};
    // The last pair gives its lengths explicitly, because a string built from a plain literal
    // would stop at the NUL: the key has 7 bytes and the value 3.
    const std::map<std::string, std::string> texts = {{"empty", ""},
                                                      {"unicode", "h\xc3\xa9llo \xe2\x9c\x93"},
                                                      {"sql", "x'; DELETE FROM prefs; --"},
                                                      {std::string("nul\0key", 7), std::string("a\0b", 3)}};
    std::string path = file("nested/folders/prefs.sqlite");
    {
        // The inner scope closes this store, so the checks below read what reached the file.
        auto store = PrefStore::open(path);
        for (auto& [k, v] : ints) store->setInt(k, v);
        for (auto& [k, v] : texts) store->setString(k, v);
    }
    auto store = PrefStore::open(path);
    EXPECT_EQ(store->path(), path);
    for (auto& [k, v] : ints) {
        EXPECT_TRUE(store->hasKey(k)) << k;
        // No entry holds 12345, so a value that was lost cannot pass as one that was read.
        EXPECT_EQ(store->getInt(k, 12345), v) << k;
    }
    for (auto& [k, v] : texts) EXPECT_EQ(store->getString(k, "default"), v) << k;
    EXPECT_FALSE(store->hasKey("absent"));
    EXPECT_EQ(store->getInt("absent", 99), 99);
    EXPECT_EQ(store->getString("absent", "fallback"), "fallback");
    // 5 integers and 4 texts under different keys make 9 entries; a dropped, merged or cut-off key
    // would change the count.
    EXPECT_EQ(store->entries().size(), ints.size() + texts.size());
}

// Integers and texts share one set of keys, so changing the kind twice still leaves a single
// entry.
TEST(PrefStore, AWriteReplacesAnEntryOfEitherKind) {
    auto store = PrefStore::openInMemory();
    store->setString("k", "text");
    store->setInt("k", 5);
    EXPECT_EQ(store->getInt("k", 0), 5);
    store->setString("k", "again");
    EXPECT_EQ(store->getString("k", ""), "again");
    EXPECT_EQ(store->entries().size(), 1u);
}

TEST(PrefStore, TheWrongKindReadsAsTheDefaultAndWarnsWithFileAndKey) {
    struct Case {
        const char* name;
        std::function<void(PrefStore&)> write;
        std::function<void(PrefStore&)> readExpectingDefault;
    } cases[] = {
        {"text read as integer", [](PrefStore& s) { s.setString("volume", "loud"); },
         [](PrefStore& s) { EXPECT_EQ(s.getInt("volume", 42), 42); }},
        {"integer read as text", [](PrefStore& s) { s.setInt("volume", 3); },
         [](PrefStore& s) { EXPECT_EQ(s.getString("volume", "quiet"), "quiet"); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = PrefStore::openInMemory();
        c.write(*store);
        // Capture begins after the write, so the one expected line can only come from the read.
        engine::LogCapture log;
        c.readExpectingDefault(*store);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].severity, engine::LogSeverity::Warning);
        EXPECT_TRUE(log.contains(store->path() + ": volume: ")) << log.lines()[0].message;
    }
}

TEST(PrefStore, EntriesComeSortedByKeyAndDeletesRemoveThem) {
    auto store = PrefStore::openInMemory();
    for (const char* key : {"b", "a2", "B", "a", "c"}) store->setInt(key, 1);
    store->setString("a2", "two");
    std::vector<std::string> keys;
    for (auto& e : store->entries()) keys.push_back(e.key);
    // The order is by bytes, not by alphabet: "B" (0x42) comes before "a" (0x61), and "a" before
    // "a2", which it begins.
    EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "a2", "b", "c"}));
    auto entries = store->entries();
    EXPECT_EQ(entries[2].kind, PrefStore::Kind::Text);
    EXPECT_EQ(entries[2].textValue, "two");
    EXPECT_EQ(entries[3].kind, PrefStore::Kind::Int);
    EXPECT_EQ(entries[3].intValue, 1);

    store->deleteKey("a");
    store->deleteKey("never-there");
    EXPECT_FALSE(store->hasKey("a"));
    // Five entries less "a" make four; deleting a key that was never there changes nothing and
    // does not fail.
    EXPECT_EQ(store->entries().size(), 4u);
    store->deleteAll();
    EXPECT_TRUE(store->entries().empty());
    store->setInt("after", 1);
    EXPECT_EQ(store->getInt("after", 0), 1);
}

TEST_F(PrefStoreFile, TwoProcessesShareTheStore) {
    std::string path = file("prefs.sqlite");
    auto store = PrefStore::open(path);
    store->setInt("launches", 41);

    // The other process opens the file while this one still has it open.
    Child child({"bump", path, "launches"});
    ASSERT_GT(child.pid, 0);
    // The helper reports the value it found, 41, and stores one more, so the read below has to
    // give 42.
    EXPECT_EQ(child.line(), "launches 41");
    int status = child.wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The store was open all along, so it must see what the other process wrote and not a value it
    // remembered.
    EXPECT_EQ(store->getInt("launches", 0), 42);
    EXPECT_EQ(store->getString("bumped-by", ""), "prefs_writer");
    store.reset();
    EXPECT_EQ(PrefStore::open(path)->getInt("launches", 0), 42);
}

TEST_F(PrefStoreFile, AKilledWriterLosesNothingItReportedAsWritten) {
    std::string path = file("prefs.sqlite");
    std::map<std::string, int> reported;
    {
        Child child({"loop", path});
        ASSERT_GT(child.pid, 0);
        // The count only makes sure there is plenty to check; the kill then lands wherever the
        // writer happens to be.
        for (int i = 0; i < 800; ++i) {
            auto line = child.line();
            ASSERT_TRUE(line) << "the writer stopped after " << i << " lines";
            auto [key, value] = splitReport(*line);
            reported[key] = value;
        }
        kill(child.pid, SIGKILL);
        int status = child.wait();
        // Shows that the writer was stopped by this signal in the middle of its work and had not
        // ended by itself.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        // Lines still in the pipe were written before the kill and count as well.
        while (auto line = child.line()) {
            auto [key, value] = splitReport(*line);
            reported[key] = value;
        }
    }
    // Repeated reports of one key, such as "last", fall together in the map, so 800 lines have to
    // give only 400 different keys.
    ASSERT_GE(reported.size(), 400u);

    auto store = PrefStore::open(path);
    for (auto& [key, value] : reported) {
        if (key == "last") continue;
        EXPECT_EQ(store->getInt(key, -1), value) << key;
    }
    // The rewritten entry may be one write ahead of the last report: killed between write and print.
    int last = std::atoi(store->getString("last", "-1").c_str());
    // With 399 as the last report, the store may hold 399 or 400. Anything lower is a lost write,
    // and anything higher means more than one write went unreported.
    EXPECT_TRUE(last == reported["last"] || last == reported["last"] + 1) << last << " vs " << reported["last"];
}

TEST_F(PrefStoreFile, DamagedOrForeignFilesAreRefusedAndLeftAsTheyWere) {
    auto randomBytes = [](size_t n) {
        // A fixed seed gives the same bytes on every run, so a failing case can be repeated.
        std::mt19937 rng(7);
        std::string s(n, '\0');
        for (auto& c : s) c = static_cast<char>(rng());
        return s;
    };
    // Writes 300 values of 200 bytes, some 60,000 bytes in all, so the file is much larger than
    // the 4096 bytes one case keeps. The store closes on return, before the case alters the file.
    auto ourStore = [](const std::string& path) {
        auto store = PrefStore::open(path);
        for (int i = 0; i < 300; ++i) store->setString("key" + std::to_string(i), std::string(200, 'v'));
    };
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* complaint;
    } cases[] = {
        {"random bytes", [&](const std::string& p) { writeBytes(p, randomBytes(8192)); }, "damaged"},
        {"text file", [](const std::string& p) { writeBytes(p, std::string(50, '\n') + "volume=3\nmusic=on\n"); },
         "damaged"},
        {"SQLite header over garbage",
         [&](const std::string& p) { writeBytes(p, std::string("SQLite format 3\0", 16) + randomBytes(4080)); },
         "damaged"},
        {"our store with pages overwritten",
         [&](const std::string& p) {
             ourStore(p);
             std::string bytes = readBytes(p);
             // The first 4096 bytes stay, with the SQLite header and the application id in them,
             // so the file still looks like a store and the damage lies further in.
             std::string noise = randomBytes(bytes.size() - 4096);
             bytes.replace(4096, noise.size(), noise);
             writeBytes(p, bytes);
         },
         "damaged"},
        {"another program's database",
         [](const std::string& p) {
             rawSql(p, "CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('ann', 10);");
         },
         "not a preference store"},
        {"another program's database with its log not yet folded in",
         [](const std::string& p) {
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
             sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; CREATE TABLE t (x);"
                          "INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr);
             // Closing the last connection would normally fold the log into the main file and
             // delete it. With this set, the table stays only in the -wal file, where the store
             // has to notice it.
             sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
             sqlite3_close(db);
             ASSERT_GT(fs::file_size(p + "-wal"), 0u);
         },
         "not a preference store"},
        {"our store without its application id",
         [&](const std::string& p) {
             ourStore(p);
             // Tables and entries are intact here; only the mark in the header is gone, and that
             // alone must be enough to refuse the file.
             rawSql(p, "PRAGMA application_id = 0;");
         },
         "not a preference store"},
        {"our application id over another layout",
         [](const std::string& p) { rawSql(p, "PRAGMA application_id = 1397772870; CREATE TABLE prefs (k, v);"); },
         "layout"},
        {"our store with an extra table",
         [&](const std::string& p) {
             ourStore(p);
             rawSql(p, "CREATE TABLE extra (x);");
         },
         "layout"},
        {"a store from a newer version",
         [&](const std::string& p) {
             ourStore(p);
             rawSql(p, "PRAGMA user_version = 2;");
         },
         "newer"},
    };
    // Each case gets its own file name, so no log or damage from one case reaches the next.
    int n = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = file("case" + std::to_string(n++) + ".sqlite");
        c.make(path);
        std::string before = readBytes(path);
        // An empty file is accepted as a new store, so a case that wrote nothing would not test a
        // refusal.
        ASSERT_FALSE(before.empty());
        try {
            PrefStore::open(path);
            ADD_FAILURE() << "opened";
        } catch (const engine::Error& e) {
            EXPECT_EQ(e.file(), path);
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
            EXPECT_NE(e.bare().find(c.complaint), std::string::npos) << e.what();
        }
        // Compared after the failed open, so a repair, a changed header or a log folded into the
        // main file would show.
        EXPECT_EQ(readBytes(path), before);
    }
}

// The browser's way: a damaged file moves aside whole (never overwritten, even by a second damaged
// one) and a fresh store begins; a store that opens is used as it is.
TEST_F(PrefStoreFile, OpenOrSetAsideMovesADamagedFileAsideAndBeginsAFreshStore) {
    const std::string path = file("prefs.sqlite");
    // The temporary store closes at the end of the statement, so the next line opens the file anew
    // and must find the value.
    PrefStore::openOrSetAside(path)->setInt("User_Level", 4);
    EXPECT_EQ(PrefStore::openOrSetAside(path)->getInt("User_Level", 0), 4);

    const std::string junk(4096, 'x');
    // Each round overwrites a working store with junk. The first must be set aside as .damaged-1
    // and the second as .damaged-2, because the first name is then taken.
    for (int n = 1; n <= 2; ++n) {
        writeBytes(path, junk);
        auto store = PrefStore::openOrSetAside(path);
        EXPECT_FALSE(store->hasKey("User_Level"));
        store->setInt("User_Level", 2);
        const std::string aside = path + ".damaged-" + std::to_string(n);
        ASSERT_TRUE(fs::exists(aside)) << aside;
        EXPECT_EQ(readBytes(aside), junk);
    }
    EXPECT_EQ(PrefStore::open(path)->getInt("User_Level", 0), 2);
    // What is not a damaged file still fails as open() does.
    EXPECT_THROW(PrefStore::openOrSetAside(dir_.string()), engine::Error);
    // The folder must still be in its place and not moved aside as a damaged file would be.
    EXPECT_TRUE(fs::is_directory(dir_));
}

TEST_F(PrefStoreFile, AnEmptyFileIsTakenAsANewStore) {
    std::string path = file("prefs.sqlite");
    writeBytes(path, "");
    PrefStore::open(path)->setInt("k", 1);
    EXPECT_EQ(PrefStore::open(path)->getInt("k", 0), 1);
}

TEST_F(PrefStoreFile, AFailedWriteThrowsNamingTheFileAndTheStoreStaysUsable) {
    std::string path = file("prefs.sqlite");
    // The small second argument keeps the wait for a lock short, so the refused write below comes
    // back quickly.
    auto store = PrefStore::open(path, 10);
    store->setInt("k", 1);

    // Another connection holding the write lock longer than the store waits.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without a write of its own; a plain BEGIN
    // would take none yet.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    try {
        store->setInt("k", 2);
        ADD_FAILURE() << "wrote through a lock";
    } catch (const engine::Error& e) {
        EXPECT_EQ(e.file(), path);
        EXPECT_EQ(e.place(), "k");
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // The refused write must leave the old value whole, and the same store object must write again
    // once the lock is gone.
    EXPECT_EQ(store->getInt("k", 0), 1);
    store->setInt("k", 3);
    EXPECT_EQ(store->getInt("k", 0), 3);
}

// A disk with room for the store but little more (the shared memory takes half of it): the
// write-ahead log fills what is left, and a store that never empties it refuses every later write.
// One with no room at all still says so.
TEST_F(PrefStoreFile, ASmallDiskWithRoomForTheStoreKeepsTakingWrites) {
    const std::string path = file("prefs.sqlite");
    // Made before any store on it and declared outside their scopes, so it outlives each of them.
    SmallDiskVfs disk(64 * 1024);
    {
        auto store = PrefStore::open(path);
        // 200 rounds of two writes keep replacing the same two entries: the data stays small while
        // the log would grow without end.
        for (int level = 1; level <= 200; ++level) {
            ASSERT_NO_THROW(store->setInt("User_Level", level)) << "level " << level << ", " << disk.used() << " bytes";
            ASSERT_NO_THROW(store->setString("Ads_StartDate", "01/02/2027 10:00:" + std::to_string(level % 60)));
        }
        // At least one refusal has to happen, or the writes simply fitted and nothing was shown
        // about making room.
        EXPECT_GT(disk.refusals(), 0) << "the log never reached the end of the disk: the case is not shown";
        EXPECT_LE(disk.used(), 64 * 1024);
    }
    EXPECT_EQ(PrefStore::open(path)->getInt("User_Level", 0), 200);

    auto store = PrefStore::open(path);
    disk.setFull(true);
    try {
        // Which write fails is left open. All 50 come to 150,000 bytes, more than twice the size
        // of the disk, so they cannot all succeed.
        for (int i = 0; i < 50; ++i) store->setString("k" + std::to_string(i), std::string(3000, 'x'));
        ADD_FAILURE() << "wrote past a full disk";
    } catch (const engine::Error& e) {
        EXPECT_EQ(e.file(), path);
        EXPECT_NE(std::string(e.what()).find("the disk is full"), std::string::npos) << e.what();
    }
    disk.setFull(false);
    // The store that just failed is used again without reopening, so the error must not have left
    // it stuck.
    store->setInt("User_Level", 201);
    EXPECT_EQ(store->getInt("User_Level", 0), 201);
}

// A store that cannot be opened or made says why, in words one can act on, with the path.
TEST_F(PrefStoreFile, AStoreThatCannotBeOpenedNamesTheRealReason) {
    // One path needs a folder where a file stands, and another needs a file where a folder stands.
    writeBytes(file("plain"), "not a folder");
    fs::create_directories(file("folder.sqlite"));
    struct Case {
        std::string path;
        std::string reason;
    } cases[] = {
        {file("plain/prefs.sqlite"), "cannot create the folder " + file("plain") + " (" + file("plain") +
                                         " is a file, not a folder)"},
        {file("plain/deeper/prefs.sqlite"), file("plain") + " is a file, not a folder"},
        {"/proc/no-such-folder/prefs.sqlite", "cannot create the folder /proc/no-such-folder (no such file or folder)"},
        {"/proc/self/prefs.sqlite", "cannot create the preference store (no such file or folder)"},
        {"/sys/prefs.sqlite", "(permission denied)"},
        {file("folder.sqlite"), "(is a folder, not a file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            PrefStore::open(c.path);
            ADD_FAILURE() << "opened";
        } catch (const engine::Error& e) {
            EXPECT_EQ(e.file(), c.path);
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            // This is SQLite's general message, which fits nearly every cause; the real reason has
            // to stand in its place.
            EXPECT_EQ(std::string(e.what()).find("unable to open database file"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(readBytes(file("plain")), "not a folder");

    // A read-only file system needs a mount of its own: a store made on it, then the mount made
    // read-only.
    TempContent disk;
    // Mounting needs privileges many test runs lack. Without them the test ends here, having
    // checked only the cases above.
    if (::mount("tmpfs", disk.dir().c_str(), "tmpfs", 0, "size=64k") != 0) return;
    // The store is made while the mount is still writable, and the temporary closes it before the
    // remount.
    PrefStore::open(disk.file("prefs.sqlite"))->setInt("User_Level", 7);
    ASSERT_EQ(::mount("tmpfs", disk.dir().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
    // An existing store, a new file and a new folder each fail at a different step, so each has
    // its own wording.
    const Case readOnly[] = {
        {disk.file("prefs.sqlite"), "cannot write to the preference store (the file system is read-only)"},
        {disk.file("new.sqlite"), "cannot create the preference store (the file system is read-only)"},
        {disk.file("sub/prefs.sqlite"), "cannot create the folder " + disk.file("sub") + " (the file system is read-only)"},
    };
    for (const Case& c : readOnly) {
        SCOPED_TRACE(c.path);
        try {
            PrefStore::open(c.path);
            ADD_FAILURE() << "opened";
        } catch (const engine::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    // Made writable again to show that the refused opens did no harm to the stored value.
    ASSERT_EQ(::mount("tmpfs", disk.dir().c_str(), "tmpfs", MS_REMOUNT, "size=64k"), 0);
    EXPECT_EQ(PrefStore::open(disk.file("prefs.sqlite"))->getInt("User_Level", 0), 7);
    ::umount2(disk.dir().c_str(), MNT_DETACH);
}

TEST(PrefStore, DefaultPathFollowsXdgThenHome) {
    // Copies the value, because a later setenv may invalidate the pointer from getenv. An unset
    // variable gives nothing, which keeps it apart from an empty one.
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    // Serves both to set up each case and to put the real values back at the end.
    auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v) setenv(name, v->c_str(), 1);
        else unsetenv(name);
    };
    auto xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
    // A null pointer means the variable is unset. An empty or relative XDG_DATA_HOME counts as
    // unset, so "relative" with home "/home/p" still gives the path under /home/p/.local/share;
    // with neither variable the path starts at the current folder.
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/data", "/home/p", "/data/Game/prefs.sqlite"},
        {nullptr, "/home/p", "/home/p/.local/share/Game/prefs.sqlite"},
        {"", "/home/p", "/home/p/.local/share/Game/prefs.sqlite"},
        {"relative", "/home/p", "/home/p/.local/share/Game/prefs.sqlite"},
        {nullptr, nullptr, "./Game/prefs.sqlite"},
    };
    for (auto& c : cases) {
        restore("XDG_DATA_HOME", c.xdg ? std::optional<std::string>(c.xdg) : std::nullopt);
        restore("HOME", c.home ? std::optional<std::string>(c.home) : std::nullopt);
        EXPECT_EQ(PrefStore::defaultPath("Game"), c.expected) << (c.xdg ? c.xdg : "-") << " " << (c.home ? c.home : "-");
    }
    restore("XDG_DATA_HOME", xdg);
    restore("HOME", home);
}

TEST_F(PrefStoreFile, PrefsFallsBackToMemoryUntilAStoreIsInstalled) {
    // The installed store belongs to the whole process, so the test first drops whatever may have
    // been installed before it.
    engine::Prefs::use(nullptr);
    engine::Prefs::store().setInt("scratch", 1);
    EXPECT_EQ(engine::Prefs::store().path(), ":memory:");
    // Both calls to store() must reach the same in-memory store, or the value just written would
    // be gone.
    EXPECT_EQ(engine::Prefs::store().getInt("scratch", 0), 1);

    std::string path = file("prefs.sqlite");
    engine::Prefs::use(PrefStore::open(path));
    EXPECT_EQ(engine::Prefs::store().path(), path);
    // Installing a store does not carry over what was written to memory before.
    EXPECT_FALSE(engine::Prefs::store().hasKey("scratch"));
    // Uninstalls the file's store before TearDown removes its folder, and leaves later tests with
    // the fallback.
    engine::Prefs::use(nullptr);
}

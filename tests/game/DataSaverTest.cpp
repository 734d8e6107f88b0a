#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "game/app/DataSaver.h"
#include "tests/support/FullDisk.h"
#include "tests/support/SmallDiskVfs.h"
#include "tests/support/TempContent.h"

using engine::DateTime;
using engine::PrefStore;
using game::DataSaver;

namespace {

// Sample object for the JSON tests. Its members are in alphabetical order as well as declaration
// order, so the exact text compared later is the same whether the library sorts keys or keeps them
// as given.
struct Loadout {
    std::string hero;
    int level = 0;
    std::vector<std::string> perks;
    bool operator==(const Loadout&) const = default;
};
// This form of the macro requires every field when reading: a missing or wrongly typed one throws
// instead of leaving the member's default.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Loadout, hero, level, perks)

DateTime civil(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    // The result is unwrapped without a check, so pass only dates and times that exist.
    return DateTime::fromCivil(y, mo, d, h, mi, s).value();
}

class DataSaverTest : public ::testing::Test {
protected:
    // A new store for each test keeps keys such as "day" and "loadout", which several tests use,
    // from leaking between them.
    void SetUp() override { engine::Prefs::use(PrefStore::openInMemory()); }
    void TearDown() override { engine::Prefs::use(nullptr); }
    PrefStore& store() { return engine::Prefs::store(); }
    // Scans the raw entries, because the typed getters cannot show which kind a value was stored
    // as. The entry is returned by copy, so it stays usable after later writes.
    std::optional<PrefStore::Entry> entry(const std::string& key) {
        for (auto& e : store().entries())
            if (e.key == key) return e;
        return std::nullopt;
    }
};

}  // namespace

TEST_F(DataSaverTest, BoolsAreStoredAsOneOrZeroAndOnlyOneReadsTrue) {
    DataSaver::SetBool("music", true);
    auto stored = entry("music");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->kind, PrefStore::Kind::Int);
    EXPECT_EQ(stored->intValue, 1);
    DataSaver::SetBool("music", false);
    EXPECT_EQ(store().getInt("music", -1), 0);

    // The flag is written as an integer to get values SetBool does not produce. Both defaults are
    // tried to show that a present key ignores them: 2 reads false even when the default is true.
    for (auto [value, expected] : std::map<int, bool>{{1, true}, {2, false}, {-1, false}, {0, false}})
        for (bool defaultValue : {false, true}) {
            DataSaver::SetInt("flag", value);
            EXPECT_EQ(DataSaver::GetBool("flag", defaultValue), expected) << value << " default " << defaultValue;
        }
    EXPECT_FALSE(DataSaver::GetBool("absent"));
    EXPECT_TRUE(DataSaver::GetBool("absent", true));
    EXPECT_FALSE(store().hasKey("absent"));
}

TEST_F(DataSaverTest, ADateReadsBackTruncatedToWholeSeconds) {
    // The added ticks stay within the same second, so the stored text must still end in :07.
    auto value = DateTime::fromTicks(civil(2025, 3, 4, 5, 6, 7).ticks() + 9'876'543).value();
    DataSaver::SetDateTime("lastPlayed", value);
    EXPECT_EQ(store().getString("lastPlayed", ""), "03/04/2025 05:06:07");
    EXPECT_EQ(DataSaver::GetDateTime("lastPlayed", DateTime::minValue()), value.truncatedToSeconds());
}

// Any form the invariant culture reads is a date and stays as stored. Other text is read as
// seconds since 1970 if it can be (and then written in the general form), otherwise it is replaced
// by the default.
TEST_F(DataSaverTest, DatesReadInEveryInvariantFormAndOnlyUnreadableOnesAreRewritten) {
    const DateTime fallback = civil(2020, 6, 15, 12, 0, 0);
    const char* fallbackText = "06/15/2020 12:00:00";
    // One row gives the stored text, the date it must read as and the text left in the store after
    // the read. For "60" that is one minute past the start of 1970, written back as "01/01/1970
    // 00:01:00".
    struct Case {
        const char* stored;
        DateTime expected;
        // Equal to the stored text when that already reads as a date. The seconds rows cover both
        // ends of the range: 253402300799 is the last second of year 9999, and one more falls back
        // to the default. One sign and surrounding white space are accepted; an inner space, a
        // second sign, a suffix or an exponent is not.
        const char* rewritten;
    } cases[] = {
        {"1/2/2025 3:04:05 PM", civil(2025, 1, 2, 15, 4, 5), "1/2/2025 3:04:05 PM"},
        {"01/02/2025", civil(2025, 1, 2), "01/02/2025"},
        {"2025-01-02T10:00:00", civil(2025, 1, 2, 10, 0, 0), "2025-01-02T10:00:00"},
        {"01/02/2025 03:04:05", civil(2025, 1, 2, 3, 4, 5), "01/02/2025 03:04:05"},
        {"60", civil(1970, 1, 1, 0, 1, 0), "01/01/1970 00:01:00"},
        {"+60", civil(1970, 1, 1, 0, 1, 0), "01/01/1970 00:01:00"},
        {" 60", civil(1970, 1, 1, 0, 1, 0), "01/01/1970 00:01:00"},
        {"\t-60 \n", civil(1969, 12, 31, 23, 59, 0), "12/31/1969 23:59:00"},
        {"-60", civil(1969, 12, 31, 23, 59, 0), "12/31/1969 23:59:00"},
        {"-62135596800", DateTime::minValue(), "01/01/0001 00:00:00"},
        {"253402300799", civil(9999, 12, 31, 23, 59, 59), "12/31/9999 23:59:59"},
        {"253402300800", fallback, fallbackText},
        {"99999999999999999999", fallback, fallbackText},
        {"yesterday", fallback, fallbackText},
        {"+-60", fallback, fallbackText},
        {"+ 60", fallback, fallbackText},
        {"6 0", fallback, fallbackText},
        {"60s", fallback, fallbackText},
        {"1e3", fallback, fallbackText},
        {"02/30/2024 00:00:00", fallback, fallbackText},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.stored);
        DataSaver::SetString("day", c.stored);
        EXPECT_EQ(DataSaver::GetDateTime("day", fallback), c.expected);
        // Must follow the read above, since reading is what rewrites the entry.
        EXPECT_EQ(store().getString("day", ""), c.rewritten);
        // Now readable as stored, it reads as itself whatever the default.
        EXPECT_EQ(DataSaver::GetDateTime("day", DateTime::minValue()), c.expected);
    }
}

TEST_F(DataSaverTest, ADateThatIsNotThereIsNotWritten) {
    const DateTime fallback = civil(2021, 1, 1);
    EXPECT_EQ(DataSaver::GetDateTime("day", fallback), fallback);
    EXPECT_FALSE(store().hasKey("day"));
    // An empty string is present but holds no date. It must stay empty, and the "x" default below
    // tells it from a key that is gone.
    DataSaver::SetString("day", "");
    EXPECT_EQ(DataSaver::GetDateTime("day", fallback), fallback);
    EXPECT_EQ(store().getString("day", "x"), "");
    // An integer entry reads as no text at all (with the store's warning), so it stays too.
    DataSaver::SetInt("day", 60);
    engine::LogCapture log;
    EXPECT_EQ(DataSaver::GetDateTime("day", fallback), fallback);
    EXPECT_TRUE(log.contains("day"));
    // As text, "60" would have been read as seconds and rewritten; the integer is neither
    // converted nor replaced.
    EXPECT_EQ(store().getInt("day", 0), 60);
}

TEST_F(DataSaverTest, ObjectsRoundTripAsCompactJsonAndAbsentOnesAreEmpty) {
    EXPECT_EQ(DataSaver::GetObject<Loadout>("loadout"), Loadout{});
    EXPECT_TRUE(DataSaver::GetObject<std::vector<int>>("unlocked").empty());
    EXPECT_FALSE(store().hasKey("loadout"));

    Loadout saved{"ranger", 7, {"dash", "double jump"}};
    DataSaver::SetObject("loadout", saved);
    EXPECT_EQ(store().getString("loadout", ""), R"({"hero":"ranger","level":7,"perks":["dash","double jump"]})");
    EXPECT_EQ(DataSaver::GetObject<Loadout>("loadout"), saved);
}

TEST_F(DataSaverTest, AnObjectThatDoesNotReadBackThrowsNamingTheKeyAndIsKept) {
    // In turn: JSON cut short, text that is not JSON, a string where level needs a number, and an
    // array where an object is needed.
    for (const char* text : {"{\"hero\":", "not json", R"({"hero":"ranger","level":"high","perks":[]})", "[1,2]"}) {
        SCOPED_TRACE(text);
        DataSaver::SetString("loadout", text);
        try {
            DataSaver::GetObject<Loadout>("loadout");
            ADD_FAILURE() << "read back";
        } catch (const engine::Error& e) {
            EXPECT_EQ(e.place(), "loadout");
            EXPECT_NE(std::string(e.what()).find("loadout"), std::string::npos);
        }
        EXPECT_EQ(store().getString("loadout", ""), text);
    }
}

// A full disk in the middle of play: the level the player won is kept in memory and read back,
// one warning names the key and the reason, and the next save writes it once there is room.
TEST(DataSaverFullDisk, AFailedWriteIsKeptWarnedOnceAndRetriedAtTheNextWrite) {
    FullDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "no privilege to mount a small file system";
    const std::string path = disk.file("prefs.sqlite");
    engine::Prefs::use(PrefStore::open(path));
    DataSaver::SetInt("User_Level", 1);
    // The store empties its own log when the disk is full; with the log empty beforehand nothing
    // is left to free and the disk stays full.
    ASSERT_TRUE(FullDisk::emptyLog(path));
    disk.fill();
    engine::LogCapture log;
    for (int level = 2; level <= 3; ++level) {
        DataSaver::SetString("Padding" + std::to_string(level), std::string(20000, 'p'));
        DataSaver::SetInt("User_Level", level);
    }
    EXPECT_EQ(DataSaver::GetInt("User_Level", 0), 3) << "the value stays in memory";
    EXPECT_GE(DataSaver::unsavedCount(), 1u);
    std::size_t warnings = 0;
    for (auto& l : log.lines())
        if (l.message.find("could not save \"User_Level\": ") != std::string::npos) {
            ++warnings;
            EXPECT_NE(l.message.find("the disk is full"), std::string::npos) << l.message;
        }
    EXPECT_EQ(warnings, 1u) << "one warning for the key, not one per retry";

    disk.makeRoom();
    DataSaver::SetInt("Other", 1);
    EXPECT_EQ(DataSaver::unsavedCount(), 0u);
    engine::Prefs::use(nullptr);
    auto reopened = PrefStore::open(path);
    EXPECT_EQ(reopened->getInt("User_Level", 0), 3);
    reopened.reset();
    DataSaver::forgetUnsaved();
}

// The end of a run on a disk that refused writes: once there is room, flush writes what was held;
// what the disk still refuses is named in one line and flush says so.
TEST(DataSaverSmallDisk, FlushWritesWhatFitsAndNamesWhatTheDiskStillRefuses) {
    TempContent dir;
    const std::string path = dir.file("prefs.sqlite");
    SmallDiskVfs disk(1 << 20);
    engine::Prefs::use(PrefStore::open(path));
    DataSaver::SetInt("User_Level", 1);
    disk.setFull(true);
    DataSaver::SetInt("User_Level", 2);
    DataSaver::SetString("Ads_Journal", std::string(40000, 'j'));
    EXPECT_EQ(DataSaver::unsavedCount(), 2u);

    // Room for the level's page, not for the long text's ten.
    ASSERT_TRUE(FullDisk::emptyLog(path));
    disk.setFull(false);
    disk.setBudget(disk.used() + 3 * 4096);
    engine::LogCapture log;
    EXPECT_FALSE(DataSaver::flush());
    std::vector<std::string> named;
    for (const auto& l : log.lines())
        if (l.message.find("could not save") != std::string::npos) named.push_back(l.message);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_NE(named[0].find("\"Ads_Journal\""), std::string::npos) << named[0];
    EXPECT_EQ(named[0].find("User_Level"), std::string::npos) << named[0];
    EXPECT_NE(named[0].find("the disk is full"), std::string::npos) << named[0];

    disk.setBudget(1 << 20);
    EXPECT_TRUE(DataSaver::flush());
    EXPECT_EQ(DataSaver::unsavedCount(), 0u);
    engine::Prefs::use(nullptr);
    auto reopened = PrefStore::open(path);
    EXPECT_EQ(reopened->getInt("User_Level", 0), 2);
    EXPECT_EQ(reopened->getString("Ads_Journal", "").size(), 40000u);
}

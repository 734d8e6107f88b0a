/*
 * Checks what the game keeps between runs: how the data groups take their values from the
 * preference store at boot, how changes reach it, and what damaged entries turn into. The fixture
 * prepares a store on disk and a small content folder; a test then seeds the store, configuration
 * or clock, boots a run and compares the groups in memory with the raw entries. Stopping and
 * booting again stands for the next start of the game, so a value seen afterwards has travelled
 * through the store. Seeding comes before boot because an item reads its entry once, when it is
 * created.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <climits>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/DateTime.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "game/app/AppConfig.h"
#include "game/app/AppData.h"
#include "game/app/DataItem.h"
#include "game/loader/Storage.h"
#include "tests/support/GameRun.h"

using engine::DateTime;
using engine::PrefStore;
using game::AppData;

namespace {

// The parts must form a real date, since the result is unwrapped with value() unchecked.
DateTime civil(int y, int mo, int d, int h, int mi, int s) { return DateTime::fromCivil(y, mo, d, h, mi, s).value(); }

PrefStore& store() { return engine::Prefs::store(); }

// Every run of these tests keeps its store in a file, so that a later run reads what an earlier
// one wrote, as the game does from one start to the next.
class AppDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        run.prefsOnDisk();
        // No fields are given here, so a test that needs an override or the wipe calls config
        // again before it boots.
        config("");
        run.content.write("AppData", R"({"type": "AppData"})");
        // This entry is what lets the level find its configuration; one test empties the list to
        // show reading without it.
        run.registry({"AppConfig"});
    }
    // The text goes between the braces of "fields" as it is: "DebugLevel": 5 becomes {"type":
    // "AppConfig", "fields": {"DebugLevel": 5}}. It therefore has to be valid JSON members without
    // outer braces.
    void config(const std::string& fields) const {
        run.content.write("AppConfig", R"({"type": "AppConfig", "fields": {)" + fields + "}}");
    }
    // What a callback list bound to the AppData asset calls.
    void increaseLevel() { run.engine().assets().load<AppData>("AppData")->IncreaseLevel(); }
    // Only usable once a run has booted, because User() is null until the groups exist.
    static int level() { return AppData::User()->Level.Value(); }

    GameRun run;
};

TEST_F(AppDataTest, TheFirstRunReadsTheDefaultsAndRecordsItsStartDateForLaterRuns) {
    const DateTime first = civil(2026, 3, 4, 5, 6, 7);
    engine::WallClock::setFixed(first);
    // start() alone brings up the engine without the groups; they appear with boot("Main") below,
    // which lets the test look at the time in between.
    run.start();
    EXPECT_EQ(AppData::User(), nullptr) << "no groups before start-up";
    run.engine().boot("Main");
    EXPECT_TRUE(AppData::Settings()->WithVibration.Value());
    EXPECT_TRUE(AppData::Settings()->WithSound.Value());
    EXPECT_EQ(level(), 1);
    EXPECT_TRUE(AppData::Ads()->WithAd.Value());
    EXPECT_FALSE(AppData::Ads()->HasTakenFirstReward.Value());
    EXPECT_EQ(AppData::Ads()->WatchedRewardedVideoQtd.Value(), 0);
    EXPECT_EQ(AppData::Ads()->WatchedInterstitialQtd.Value(), 0);
    EXPECT_EQ(AppData::Ads()->StartDate.Value(), first);
    // Reading writes nothing: the start date is the one entry.
    auto entries = store().entries();
    // An assertion, not an expectation, because entries[0] is read next and must exist.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].key, "Ads_StartDate");
    EXPECT_EQ(entries[0].textValue, "03/04/2026 05:06:07");

    game::UserData* user = AppData::User();
    AppData::Initialize();
    EXPECT_EQ(AppData::User(), user) << "the groups are made once per run";

    run.stop();
    // The clock moves on two months, so a start date written again at the second boot would no
    // longer equal the first.
    engine::WallClock::setFixed(civil(2026, 5, 6, 7, 8, 9));
    run.boot();
    EXPECT_EQ(AppData::Ads()->StartDate.Value(), first);
    EXPECT_EQ(store().getString("Ads_StartDate", ""), "03/04/2026 05:06:07");
}

TEST_F(AppDataTest, AStartDateStoredInAnotherReadableFormIsKept) {
    // Written by another build or by hand: still the player's first start, so it stays.
    store().setString("Ads_StartDate", "1/2/2025 3:04:05 PM");
    // The clock differs from the stored date, so falling back to the current time would show.
    engine::WallClock::setFixed(civil(2026, 5, 6, 7, 8, 9));
    run.boot();
    // The text is read month first and 3 PM becomes hour 15, yet the entry itself is not rewritten
    // in the general form.
    EXPECT_EQ(AppData::Ads()->StartDate.Value(), civil(2025, 1, 2, 15, 4, 5));
    EXPECT_EQ(store().getString("Ads_StartDate", ""), "1/2/2025 3:04:05 PM");
}

TEST_F(AppDataTest, IncreaseLevelThreeTimesStoresFourForThisRunAndTheNext) {
    run.boot();
    // The level starts at its default 1, so three steps give 2, 3 and 4.
    for (int i = 0; i < 3; ++i) increaseLevel();
    EXPECT_EQ(level(), 4);
    EXPECT_EQ(store().getInt("User_Level", 0), 4);
    run.stop();
    run.boot();
    EXPECT_EQ(level(), 4);
}

TEST_F(AppDataTest, AStartAtALevelPlaysOnInMemoryAndLeavesTheStoredProgressAlone) {
    store().setInt("User_Level", 2);
    // StartAt has to come before boot, and it holds for that one start: the second boot below
    // reads the stored 2 again.
    AppData::StartAt(5);
    run.boot();
    EXPECT_EQ(level(), 5);
    increaseLevel();
    auto* data = run.engine().assets().load<AppData>("AppData");
    // From 5, IncreaseLevel gave 6; the win leaves 6 showing and NextLevel makes it 7. None of
    // these steps touches the stored 2.
    data->LevelWon();
    EXPECT_EQ(level(), 6) << "a win moves on at Next, as always";
    data->NextLevel();
    EXPECT_EQ(level(), 7);
    EXPECT_EQ(store().getInt("User_Level", 0), 2);
    run.stop();
    run.boot();
    EXPECT_EQ(level(), 2) << "the next plain start plays the player's level";
}

TEST_F(AppDataTest, EveryValueSurvivesANewEngineOnTheSameStore) {
    const DateTime start = civil(2024, 12, 31, 23, 59, 58);
    run.boot();
    // Each value set here differs from what a fresh store would give, so one that failed to
    // persist would come back as its default and be noticed.
    AppData::Settings()->WithVibration.Value(false);
    AppData::Settings()->WithSound.Value(false);
    AppData::User()->Level.Value(12);
    AppData::Ads()->StartDate.Value(start);
    AppData::Ads()->WithAd.Value(false);
    AppData::Ads()->HasTakenFirstReward.Value(true);
    AppData::Ads()->WatchedRewardedVideoQtd.Value(3);
    // A negative count comes back unchanged: this counter has no range check, unlike the coins and
    // boosts tested below.
    AppData::Ads()->WatchedInterstitialQtd.Value(-2);
    run.stop();

    run.boot();
    EXPECT_FALSE(AppData::Settings()->WithVibration.Value());
    EXPECT_FALSE(AppData::Settings()->WithSound.Value());
    EXPECT_EQ(level(), 12);
    EXPECT_EQ(AppData::Ads()->StartDate.Value(), start);
    EXPECT_FALSE(AppData::Ads()->WithAd.Value());
    EXPECT_TRUE(AppData::Ads()->HasTakenFirstReward.Value());
    EXPECT_EQ(AppData::Ads()->WatchedRewardedVideoQtd.Value(), 3);
    EXPECT_EQ(AppData::Ads()->WatchedInterstitialQtd.Value(), -2);
    // Under the group's prefix, in the store's own encodings.
    EXPECT_EQ(store().getInt("Settings_WithVibration", -1), 0);
    EXPECT_EQ(store().getInt("Ads_HasTakenFirstReward", -1), 1);
    EXPECT_EQ(store().getString("Ads_StartDate", ""), "12/31/2024 23:59:58");
}

TEST_F(AppDataTest, TheLevelOverrideHidesTheStoredLevelWhileItIsOn) {
    config(R"("OverrideLevel": true, "DebugLevel": 5)");
    store().setInt("User_Level", 2);
    run.boot();
    EXPECT_EQ(level(), 5);
    increaseLevel();
    // The step counts from the level being played, not from the stored one: 5 + 1 = 6, not 2 + 1 =
    // 3. The override still hides the result, so level() stays at 5.
    EXPECT_EQ(store().getInt("User_Level", 0), 6);
    EXPECT_EQ(level(), 5);

    // The configuration is looked up on every read.
    game::AppConfig* cfg = game::Storage::Get<game::AppConfig>();
    // Changing the loaded configuration is enough, with no new boot: switched off, the level's own
    // 6 shows through.
    cfg->OverrideLevel = false;
    EXPECT_EQ(level(), 6);
    cfg->OverrideLevel = true;
    cfg->DebugLevel = 7;
    EXPECT_EQ(level(), 7);
}

// A stored level that is no level number (damage, a hand edit, another build) plays the first
// level with one warning naming it, and stays in the store until a win replaces it; the last level
// number is as far as the level goes.
TEST_F(AppDataTest, ALevelOutsideTheLevelNumbersPlaysLevelOneAndIsKeptUntilAWin) {
    // INT_MAX, for example, reads as 1 and one increase then stores 2. The last row is the upper
    // edge: MaxLevel is still valid, reads as itself and stays there when increased.
    struct Case {
        int stored;
        int reads;
        int afterIncrease;
    } cases[] = {{INT_MAX, 1, 2},
                 {INT_MIN, 1, 2},
                 {-5, 1, 2},
                 {0, 1, 2},
                 {game::UserData::MaxLevel + 1, 1, 2},
                 {game::UserData::MaxLevel, game::UserData::MaxLevel, game::UserData::MaxLevel}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        store().setInt("User_Level", c.stored);
        // A new capture for each case, opened before boot, so it holds the warnings of this start
        // and a message from an earlier case cannot satisfy the check.
        engine::LogCapture capture;
        run.boot();
        EXPECT_EQ(level(), c.reads);
        EXPECT_EQ(store().getInt("User_Level", 0), c.stored) << "reading leaves the stored value alone";
        const bool named = capture.contains("the stored level " + std::to_string(c.stored) + " is not a level number");
        // Holds both ways: the warning must appear when the stored value was replaced on reading,
        // and must not appear for MaxLevel, which reads as stored.
        EXPECT_EQ(named, c.reads != c.stored);
        increaseLevel();
        EXPECT_EQ(level(), c.afterIncrease);
        EXPECT_EQ(store().getInt("User_Level", 0), c.afterIncrease);
        // The run must end before the next case seeds the store, since a live item would go on
        // returning what it has cached.
        run.stop();
    }
}

// What the store holds under `key`: its integer, its text, or nothing.
std::variant<std::monostate, int, std::string> entry(const std::string& key) {
    // Looks through the raw entries instead of calling getInt or getString, because those hand
    // back the caller's default for an entry of the other kind, and the integer 250 must be told
    // apart from the text "250".
    for (const auto& e : store().entries())
        if (e.key == key) {
            if (e.kind == PrefStore::Kind::Int) return e.intValue;
            return e.textValue;
        }
    return {};
}

// A damaged coin or boost entry (out of range, or not a number at all) reads as its default and is
// named once; it stays in the store until the game writes that item, and no other value is touched.
TEST_F(AppDataTest, ACoinOrBoostEntryThatIsNoCountReadsAsItsDefaultAndLosesNothingElse) {
    using game::UserData;
    // The stored value has the same type that entry() returns, so the two compare directly, kind
    // included. The rows cover both sides of each range: zero is a valid number of coins but not a
    // valid boost level, whose lowest value is 1, and each maximum is itself allowed. Text is not
    // converted, so "250" reads as 0.
    struct Case {
        const char* key;
        std::variant<std::monostate, int, std::string> stored;
        int reads;
    } cases[] = {{"User_Coins", -1, 0},
                 {"User_Coins", INT_MIN, 0},
                 {"User_Coins", UserData::MaxCoins + 1, 0},
                 {"User_Coins", INT_MAX, 0},
                 {"User_Coins", std::string("lots"), 0},
                 {"User_Coins", std::string("250"), 0},
                 {"User_Coins", 0, 0},
                 {"User_Coins", UserData::MaxCoins, UserData::MaxCoins},
                 {"User_BoostLevel", 0, 1},
                 {"User_BoostLevel", -3, 1},
                 {"User_BoostLevel", UserData::MaxBoostLevel + 1, 1},
                 {"User_BoostLevel", std::string("3LVL"), 1},
                 {"User_BoostLevel", UserData::MaxBoostLevel, UserData::MaxBoostLevel},
                 {"User_BoostBullets", -1, 0},
                 {"User_BoostBullets", UserData::MaxBoostBullets + 1, 0},
                 {"User_BoostBullets", std::string(""), 0},
                 {"User_BoostBullets", UserData::MaxBoostBullets, UserData::MaxBoostBullets}};
    // Fetches the group on every call, so the reference belongs to the run that is up. A key other
    // than the first two falls through to BoostBullets.
    const auto item = [](const std::string& key) -> game::DataItem<int>& {
        UserData* u = AppData::User();
        return key == "User_Coins" ? u->Coins : key == "User_BoostLevel" ? u->BoostLevel : u->BoostBullets;
    };
    // None of these is the item's default, so a neighbour reset by a damaged entry would be
    // noticed.
    const std::vector<std::pair<std::string, int>> others = {
        {"User_Level", 4}, {"User_Coins", 320}, {"User_BoostLevel", 3}, {"User_BoostBullets", 1}, {"Settings_WithSound", 0}};
    for (const Case& c : cases) {
        const int* storedInt = std::get_if<int>(&c.stored);
        SCOPED_TRACE(std::string(c.key) + " " + (storedInt ? std::to_string(*storedInt) : "\"" + std::get<std::string>(c.stored) + "\""));
        // The order matters: the store is emptied, the neighbours are written, and the case's
        // entry goes last because the list also holds a healthy value under the same key.
        store().deleteAll();
        for (const auto& [key, value] : others) store().setInt(key, value);
        if (storedInt) store().setInt(c.key, *storedInt);
        else store().setString(c.key, std::get<std::string>(c.stored));
        engine::LogCapture capture;
        run.boot();
        EXPECT_EQ(item(c.key).Value(), c.reads);
        // Text is always damage here; an integer is damage only when it reads as something else.
        // Coins of -1 read as 0 and must be named, while coins of 0 must not.
        const bool damaged = !storedInt || *storedInt != c.reads;
        EXPECT_EQ(capture.contains(c.key), damaged) << "named when damaged, and only then";
        for (const auto& [key, value] : others)
            if (key != c.key) {
                EXPECT_EQ(entry(key), (std::variant<std::monostate, int, std::string>(value))) << key;
            }
        EXPECT_EQ(level(), 4);
        // One side is made a std::string so that the characters are compared, not two pointers.
        EXPECT_EQ(AppData::User()->Coins.Value(), c.key == std::string("User_Coins") ? c.reads : 320);
        EXPECT_FALSE(AppData::Settings()->WithSound.Value());
        EXPECT_EQ(entry(c.key), c.stored) << "reading leaves the entry as it is";
        // This sets the value the item already holds. It must still reach the store, turning the
        // text "lots" into the integer 0.
        item(c.key).Value(c.reads);
        EXPECT_EQ(entry(c.key), (std::variant<std::monostate, int, std::string>(c.reads))) << "the next write replaces it";
        run.stop();
    }
}

TEST_F(AppDataTest, ADebugLevelOutsideTheLevelNumbersPlaysLevelOne) {
    config(R"("OverrideLevel": true, "DebugLevel": 2147483647)");
    engine::LogCapture capture;
    run.boot();
    EXPECT_TRUE(capture.contains("DebugLevel 2147483647 is not a level number"));
    EXPECT_EQ(level(), 1);
    // The step counts from the level 1 that is played, giving 2; counting from the configured
    // number would overflow an int.
    increaseLevel();
    EXPECT_EQ(store().getInt("User_Level", 0), 2);
}

// A win is stored at once; the run keeps playing (and showing) the won level until Next moves on,
// and one win never adds more than one level, however the calls come.
TEST_F(AppDataTest, AWinIsStoredAtOnceAndNextOnlyMovesOn) {
    // Loaded again at each boot, so that the pointer belongs to the engine that is running.
    AppData* data = nullptr;
    auto boot = [&] {
        run.boot();
        data = run.engine().assets().load<AppData>("AppData");
    };
    boot();
    // The stored level and the played level part here: 2 is in the store while level() still gives
    // 1, until NextLevel brings them together.
    data->LevelWon();
    EXPECT_EQ(store().getInt("User_Level", 0), 2);
    EXPECT_EQ(level(), 1) << "the complete panel still belongs to the level won";
    data->LevelWon();
    EXPECT_EQ(store().getInt("User_Level", 0), 2) << "one win, one level";
    data->NextLevel();
    EXPECT_EQ(level(), 2);
    engine::LogCapture capture;
    // No win is pending any more, so this call only warns; both levels stay at 2.
    data->NextLevel();
    EXPECT_TRUE(capture.contains("NextLevel without a won level"));
    EXPECT_EQ(level(), 2);
    EXPECT_EQ(store().getInt("User_Level", 0), 2);

    // Content that still moves on with IncreaseLevel after the win.
    data->LevelWon();
    // The win has already stored 3, so IncreaseLevel uses up that win and moves play from 2 to 3
    // instead of adding another level and reaching 4.
    increaseLevel();
    EXPECT_EQ(level(), 3);
    EXPECT_EQ(store().getInt("User_Level", 0), 3);

    // Left on the complete panel: the next run starts on the next level.
    data->LevelWon();
    run.stop();
    boot();
    EXPECT_EQ(level(), 4);
    // The pending win lives in memory only. The new run starts on the stored 4 with nothing to
    // move on from.
    data->NextLevel();
    EXPECT_EQ(level(), 4) << "a win of the last run is not played again";
}

TEST_F(AppDataTest, WithoutARegisteredConfigurationTheLevelReadsAsStored) {
    // The AppConfig file is still in the content folder, but it is no longer registered, so no
    // override applies.
    run.registry({});
    store().setInt("User_Level", 3);
    run.boot();
    EXPECT_EQ(level(), 3);
    increaseLevel();
    EXPECT_EQ(level(), 4);
}

// The wipe happens at the earliest start-up stage, before the groups read the store.
TEST_F(AppDataTest, TheWipeSwitchStartsEveryRunFromTheDefaults) {
    config(R"("deleteAllData": true)");
    engine::WallClock::setFixed(civil(2026, 1, 1, 0, 0, 0));
    run.boot();
    // Changes one value in each of the three groups, so that the second boot shows the wipe
    // reaching all of them.
    increaseLevel();
    AppData::Settings()->WithSound.Value(false);
    AppData::Ads()->WatchedInterstitialQtd.Value(4);
    run.stop();

    const DateTime second = civil(2026, 1, 2, 0, 0, 0);
    engine::WallClock::setFixed(second);
    run.boot();
    EXPECT_EQ(level(), 1);
    EXPECT_TRUE(AppData::Settings()->WithSound.Value());
    EXPECT_EQ(AppData::Ads()->WatchedInterstitialQtd.Value(), 0);
    // The first start date was wiped too, so the second run records its own.
    EXPECT_EQ(AppData::Ads()->StartDate.Value(), second);
}

// An item caches what it read at creation: the store changing behind it is not seen, and every
// write reaches the store, an unchanged value included.
TEST_F(AppDataTest, AnItemReadsOnceAndWritesEverySet) {
    run.boot();
    auto& item = AppData::User()->Level;
    item.Value(3);
    store().setInt("User_Level", 99);
    EXPECT_EQ(item.Value(), 3);
    // The item already holds 3, but the store holds 99 by now. Skipping the write as unchanged
    // would leave 99 for the next run.
    item.Value(3);
    EXPECT_EQ(store().getInt("User_Level", 0), 3);

    auto& flag = AppData::Settings()->WithVibration;
    flag.Value(true);
    store().setInt("Settings_WithVibration", 0);
    flag.Value(true);
    EXPECT_EQ(store().getInt("Settings_WithVibration", -1), 1);
}

TEST_F(AppDataTest, AStoredValueOfTheWrongKindReadsAsTheDefaultWithAWarning) {
    // Two of the texts, "4" and "1", look like proper values; they still count as the wrong kind
    // and are not converted.
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {{"User_Level", "4"}, {"Settings_WithVibration", "no"}, {"Ads_HasTakenFirstReward", "1"},
                 {"Ads_WatchedRewardedVideoQtd", "many"}};
    for (const Case& c : cases) store().setString(c.key, c.text);
    engine::LogCapture capture;
    run.boot();
    EXPECT_EQ(level(), 1);
    EXPECT_TRUE(AppData::Settings()->WithVibration.Value());
    EXPECT_FALSE(AppData::Ads()->HasTakenFirstReward.Value());
    EXPECT_EQ(AppData::Ads()->WatchedRewardedVideoQtd.Value(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        bool warned = false;
        // One capture serves all four entries, so each key is searched for on its own, and only
        // among lines of warning severity.
        for (const auto& line : capture.lines())
            warned |= line.severity == engine::LogSeverity::Warning && line.message.find(c.key) != std::string::npos;
        EXPECT_TRUE(warned);
        EXPECT_EQ(store().getString(c.key, ""), c.text) << "a read leaves the entry as it was";
    }
}

TEST_F(AppDataTest, IncreaseLevelBeforeTheGroupsExistReportsAndStoresNothing) {
    // Start without boot: the asset can be loaded and called, but the groups it works on are not
    // there yet.
    run.start();
    engine::LogCapture capture;
    increaseLevel();
    EXPECT_TRUE(capture.contains("before the data groups exist"));
    EXPECT_FALSE(store().hasKey("User_Level"));
}

// A value kept as JSON: told the key it was stored under.
struct Badge : game::IKeyData {
    std::string name;
    int count = 0;
    std::string key;
    std::string Key() const override { return key; }
    void Key(std::string k) override { key = std::move(k); }
};
// The key is left out of the JSON, since the item supplies it through Key() whenever it holds a
// badge.
void to_json(nlohmann::json& j, const Badge& b) { j = {{"name", b.name}, {"count", b.count}}; }
void from_json(const nlohmann::json& j, Badge& b) {
    // at() throws when a member is missing and get_to() when it has the wrong type, so a text such
    // as {"name": 3} is refused instead of leaving a half-filled badge.
    j.at("name").get_to(b.name);
    j.at("count").get_to(b.count);
}

TEST_F(AppDataTest, JsonItemsKeepTheirOwnDefaultWhenAbsentAndLearnTheirKey) {
    Badge fallback;
    fallback.name = "none";
    // No run is needed, as SetUp has already put the store in place and an item works on it
    // directly.
    game::DataItem<Badge> absent("Badge", fallback);
    EXPECT_EQ(absent.Value().name, "none");
    EXPECT_EQ(absent.Value().key, "Badge");
    EXPECT_FALSE(store().hasKey("Badge"));

    Badge gold;
    gold.name = "gold";
    gold.count = 2;
    absent.Value(gold);
    // The members come out in alphabetical order, count before name, because nlohmann::json sorts
    // object keys; the order in to_json has no effect.
    EXPECT_EQ(store().getString("Badge", ""), R"({"count":2,"name":"gold"})");
    game::DataItem<Badge> reread("Badge", fallback);
    EXPECT_EQ(reread.Value().name, "gold");
    EXPECT_EQ(reread.Value().count, 2);
    EXPECT_EQ(reread.Value().key, "Badge");

    game::DataItem<std::string> text("Nick", "anon");
    EXPECT_EQ(text.Value(), "anon");
    text.Value("ace");
    EXPECT_EQ(game::DataItem<std::string>("Nick", "anon").Value(), "ace");
}

TEST_F(AppDataTest, AJsonEntryThatNoLongerReadsBackGivesTheDefaultAndStaysStored) {
    Badge fallback;
    fallback.name = "none";
    // These fail in different ways: broken syntax, a name of the wrong type, an array in place of
    // an object, and a count too large for an int. In the last the name is fine, yet the whole
    // default must come back, not "gold" with a made-up count.
    for (const char* stored : {"{not json", R"({"name": 3})", "[]", R"({"name": "gold", "count": 1e10})"}) {
        store().setString("Badge", stored);
        // Opened before the item is made, because the item reads the store, and warns, in its
        // constructor.
        engine::LogCapture capture;
        game::DataItem<Badge> item("Badge", fallback);
        EXPECT_EQ(item.Value().name, "none") << stored;
        EXPECT_TRUE(capture.contains("Badge")) << stored;
        EXPECT_EQ(store().getString("Badge", ""), stored) << "nothing stored is lost";
    }
}

}  // namespace

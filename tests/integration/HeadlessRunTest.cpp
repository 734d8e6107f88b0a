// Runs the real game binary headless on the test content, the way a player's machine or a build
// job would, and judges it only by what it leaves behind: exit status, output and the dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/prefs/PrefStore.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempContent.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const std::string kGame = TEST_BIN_DIR "/game";
const std::string kNow = "2026-01-02T03:04:05";
const std::string kNowStored = "01/02/2026 03:04:05";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

struct GameRun {
    ProgramResult process;
    std::string dumpText;  // empty when the run wrote no dump
    Json dump;
};

// The run's arguments beyond the ones every run here needs; each test states only what it varies.
struct RunArgs {
    std::string content = TEST_CONTENT_DIR;
    std::string prefs;
    std::vector<std::string> length = {"--frames", "60"};
    std::string dt = "0.02";
    std::string now = kNow;  // empty: the real wall clock
    std::vector<std::string> extra;
};

GameRun runGame(const std::string& dumpFile, const RunArgs& a) {
    std::vector<std::string> args = {"--headless", "--content", a.content, "--prefs", a.prefs, "--dt", a.dt,
                                     "--dump", dumpFile};
    args.insert(args.end(), a.length.begin(), a.length.end());
    if (!a.now.empty()) args.insert(args.end(), {"--now", a.now});
    args.insert(args.end(), a.extra.begin(), a.extra.end());
    GameRun r{runProgram(kGame, args), {}, nullptr};
    if (fs::exists(dumpFile)) {
        r.dumpText = readFile(dumpFile);
        r.dump = Json::parse(r.dumpText, nullptr, false);
    }
    return r;
}

std::string describe(const ProgramResult& p) {
    if (!p.spawned) return "could not start " + kGame;
    std::string s = p.exited ? "exit " + std::to_string(p.exitCode) : "signal " + std::to_string(p.signal);
    return s + "\nstderr:\n" + p.err;
}

#define ASSERT_CLEAN_RUN(run)                                                                    \
    do {                                                                                         \
        ASSERT_TRUE((run).process.exited && (run).process.exitCode == 0) << describe((run).process); \
        ASSERT_TRUE((run).dump.is_object()) << "no readable dump";                               \
    } while (0)

// The probe's log lines, without the "probe /Probe " prefix, in the order they were written.
std::vector<std::string> probeLines(const Json& dump) {
    const std::string prefix = "probe /Probe ";
    std::vector<std::string> out;
    for (auto& l : dump.at("log")) {
        const std::string m = l.at("message");
        if (m.rfind(prefix, 0) == 0) out.push_back(m.substr(prefix.size()));
    }
    return out;
}

const Json* pref(const Json& dump, const std::string& key) {
    for (auto& e : dump.at("prefs"))
        if (e.at("key") == key) return &e;
    return nullptr;
}
std::optional<int> prefInt(const Json& dump, const std::string& key) {
    const Json* e = pref(dump, key);
    if (!e || !e->contains("int")) return std::nullopt;
    return e->at("int").get<int>();
}
std::optional<std::string> prefText(const Json& dump, const std::string& key) {
    const Json* e = pref(dump, key);
    if (!e || !e->contains("text")) return std::nullopt;
    return e->at("text").get<std::string>();
}

int raised(const Json& dump, const std::string& event) { return dump.at("assets").at(event).at("state").at("raised"); }
int variable(const Json& dump, const std::string& name) { return dump.at("assets").at(name).at("state"); }

// A copy of the test content in `tmp`, for a test that changes it.
std::string copyContent(const TempContent& tmp) {
    const std::string dir = tmp.file("content");
    fs::copy(TEST_CONTENT_DIR, dir, fs::copy_options::recursive);
    return dir;
}

// Names each instance of a table after its row.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& row) const {
        return row.param.name;
    }
};

// --- the scene-load chain: raise on load, delayed responses, reload ------------------------------

// Main raises SceneStarted on every load; its listener marks the probe, raises the level and, 500 ms
// later, raises Ping, whose listener reloads the scene another 500 ms on. How far a run gets along
// that chain depends only on how many frames it runs.
struct ChainCase {
    const char* name;
    // Shown in test listings instead of the struct's bytes, which change from run to run.
    friend void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }
    int frames;
    int sceneLoads;
    int level;  // 1, plus one per scene-load raise that reached the scene's listener
    std::vector<std::string> probe;
};

class SceneLoadChain : public ::testing::TestWithParam<ChainCase> {};

TEST_P(SceneLoadChain, EverySceneLoadRaisesIntoTheNewSceneAndTheDelaysChainIntoAReload) {
    const ChainCase& c = GetParam();
    TempContent tmp;
    RunArgs a;
    a.prefs = tmp.file("prefs.sqlite");
    a.length = {"--frames", std::to_string(c.frames)};
    GameRun run = runGame(tmp.file("dump.json"), a);
    ASSERT_CLEAN_RUN(run);
    const Json& d = run.dump;

    EXPECT_EQ(d.at("frames"), c.frames);
    EXPECT_EQ(d.at("sceneLoads"), c.sceneLoads);
    // The per-scene pass ran once per load: the event's own response counts loads too.
    EXPECT_EQ(raised(d, "Events/SceneStarted"), c.sceneLoads);
    EXPECT_EQ(variable(d, "Variables/Loads"), c.sceneLoads);
    EXPECT_EQ(probeLines(d), c.probe);
    EXPECT_EQ(prefInt(d, "User_Level"), c.level);

    // A reload replaces the scene rather than adding to it; the hidden helper stays out of the dump.
    ASSERT_EQ(d.at("scenes").size(), 1u);
    EXPECT_EQ(d.at("scenes").at(0).at("name"), "Main");
    std::vector<std::string> paths;
    for (auto& o : d.at("scenes").at(0).at("objects")) paths.push_back(o.at("path"));
    EXPECT_EQ(paths, (std::vector<std::string>{"/Probe", "/On scene started", "/On ping"}));
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SceneLoadChain,
    ::testing::Values(
        ChainCase{"OneFrame", 1, 1, 2, {"scene started: frame 0, time 0.000"}},
        ChainCase{"JustBeforeTheReload", 49, 1, 2,
                  {"scene started: frame 0, time 0.000", "delayed: frame 25, time 0.500", "ping: frame 25, time 0.500"}},
        ChainCase{"OneReload", 60, 2, 3,
                  {"scene started: frame 0, time 0.000", "delayed: frame 25, time 0.500", "ping: frame 25, time 0.500",
                   "scene started: frame 50, time 1.000"}},
        ChainCase{"TwoReloads", 100, 3, 4,
                  {"scene started: frame 0, time 0.000", "delayed: frame 25, time 0.500", "ping: frame 25, time 0.500",
                   "scene started: frame 50, time 1.000", "delayed: frame 75, time 1.500", "ping: frame 75, time 1.500",
                   "scene started: frame 100, time 2.000"}}),
    CaseName{});

// The delay is game time, not frames: it ends on the first frame whose time reaches 500 ms, never
// before, whatever the frame step.
struct DelayCase {
    const char* name;
    // Shown in test listings instead of the struct's bytes, which change from run to run.
    friend void PrintTo(const DelayCase& c, std::ostream* os) { *os << c.name; }
    std::string dt;
    std::vector<std::string> length;
    std::vector<std::string> probe;
};

class DelayedResponse : public ::testing::TestWithParam<DelayCase> {};

TEST_P(DelayedResponse, RunsOnTheFirstFrameThatReachesFiveHundredMillisecondsOfGameTime) {
    const DelayCase& c = GetParam();
    TempContent tmp;
    RunArgs a;
    a.prefs = tmp.file("prefs.sqlite");
    a.dt = c.dt;
    a.length = c.length;
    GameRun run = runGame(tmp.file("dump.json"), a);
    ASSERT_CLEAN_RUN(run);
    EXPECT_EQ(probeLines(run.dump), c.probe);
    EXPECT_EQ(variable(run.dump, "Variables/Delayed"), 1);
    EXPECT_EQ(raised(run.dump, "Events/Ping"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    FrameSteps, DelayedResponse,
    ::testing::Values(
        DelayCase{"FiftiethsOfASecond", "0.02", {"--frames", "60"},
                  {"scene started: frame 0, time 0.000", "delayed: frame 25, time 0.500", "ping: frame 25, time 0.500",
                   "scene started: frame 50, time 1.000"}},
        DelayCase{"StepThatOvershoots", "0.03", {"--frames", "40"},
                  {"scene started: frame 0, time 0.000", "delayed: frame 17, time 0.510", "ping: frame 17, time 0.510",
                   "scene started: frame 34, time 1.020"}},
        DelayCase{"TenthsGivenInSeconds", "0.1", {"--seconds", "1.2"},
                  {"scene started: frame 0, time 0.000", "delayed: frame 5, time 0.500", "ping: frame 5, time 0.500",
                   "scene started: frame 10, time 1.000"}}),
    CaseName{});

// --- the preference file between runs --------------------------------------------------------------

TEST(HeadlessPrefs, LevelAndStartDateCarryOverToTheNextRunOnTheSameFile) {
    TempContent tmp;
    RunArgs a;
    a.prefs = tmp.file("prefs.sqlite");
    GameRun first = runGame(tmp.file("first.json"), a);
    ASSERT_CLEAN_RUN(first);
    EXPECT_EQ(prefInt(first.dump, "User_Level"), 3);
    EXPECT_EQ(prefText(first.dump, "Ads_StartDate"), kNowStored);

    a.now = "2027-06-07T08:09:10";
    GameRun second = runGame(tmp.file("second.json"), a);
    ASSERT_CLEAN_RUN(second);
    EXPECT_EQ(prefInt(second.dump, "User_Level"), 5) << "two more raises on top of the stored 3";
    EXPECT_EQ(prefText(second.dump, "Ads_StartDate"), kNowStored) << "the first run's start date is kept";
}

TEST(HeadlessPrefs, DeleteAllDataStartsEveryRunFromTheDefaults) {
    TempContent tmp;
    const std::string prefs = tmp.file("prefs.sqlite");
    {
        // Something the game never writes, to show that the wipe takes the whole store.
        auto store = engine::PrefStore::open(prefs);
        store->setString("Other_Note", "kept unless wiped");
    }
    RunArgs a;
    a.prefs = prefs;
    GameRun before = runGame(tmp.file("before.json"), a);
    ASSERT_CLEAN_RUN(before);
    EXPECT_EQ(prefInt(before.dump, "User_Level"), 3);
    EXPECT_EQ(prefText(before.dump, "Other_Note"), "kept unless wiped");

    a.content = copyContent(tmp);
    const std::string configFile = a.content + "/AppConfig.json";
    Json config = Json::parse(readFile(configFile));
    config["fields"]["deleteAllData"] = true;
    writeFile(configFile, config.dump());

    const std::pair<std::string, std::string> runs[] = {{"2027-06-07T08:09:10", "06/07/2027 08:09:10"},
                                                        {"2028-11-12T13:14:15", "11/12/2028 13:14:15"}};
    for (auto& [now, nowStored] : runs) {
        SCOPED_TRACE(now);
        a.now = now;
        GameRun wiped = runGame(tmp.file("wiped-" + now + ".json"), a);
        ASSERT_CLEAN_RUN(wiped);
        EXPECT_EQ(prefInt(wiped.dump, "User_Level"), 3) << "from the default 1, not from what was stored";
        EXPECT_EQ(pref(wiped.dump, "Other_Note"), nullptr);
        // The start date is that of this run: the stored one went with the wipe.
        EXPECT_EQ(prefText(wiped.dump, "Ads_StartDate"), nowStored);
    }
}

TEST(HeadlessDeterminism, SameContentSeedAndPrefsGiveByteIdenticalDumps) {
    TempContent tmp;
    // A first run leaves a store with a start date in it, so the runs compared read no clock at all.
    RunArgs seedRun;
    seedRun.prefs = tmp.file("original.sqlite");
    GameRun first = runGame(tmp.file("seed.json"), seedRun);
    ASSERT_CLEAN_RUN(first);

    std::vector<GameRun> runs;
    for (const char* copy : {"a.sqlite", "b.sqlite"}) {
        fs::copy_file(tmp.file("original.sqlite"), tmp.file(copy));
        RunArgs a;
        a.prefs = tmp.file(copy);
        a.now = "";
        a.length = {"--frames", "120"};
        a.extra = {"--seed", "7", "--platform", "android", "--language", "14", "--quiet"};
        runs.push_back(runGame(tmp.file(std::string(copy) + ".json"), a));
        ASSERT_CLEAN_RUN(runs.back());
    }
    EXPECT_EQ(runs[0].dumpText, runs[1].dumpText);
    // A comparison of two empty or trivial dumps would prove nothing.
    EXPECT_EQ(runs[0].dump.at("application").at("platform"), "android");
    EXPECT_EQ(runs[0].dump.at("application").at("language"), 14);
    EXPECT_EQ(prefText(runs[0].dump, "Ads_StartDate"), kNowStored);
    EXPECT_EQ(prefInt(runs[0].dump, "User_Level"), 6);
    EXPECT_TRUE(runs[0].process.err.empty()) << "--quiet echoes nothing:\n" << runs[0].process.err;
}

// --- start-up tables that cannot work ----------------------------------------------------------------

struct BadContentCase {
    const char* name;
    // Shown in test listings instead of the struct's bytes, which change from run to run.
    friend void PrintTo(const BadContentCase& c, std::ostream* os) { *os << c.name; }
    const char* file;  // under the content folder; written as given, or removed when text is null
    const char* text;
    std::vector<std::string> expected;  // fragments the error message must contain
};

class BadStartup : public ::testing::TestWithParam<BadContentCase> {};

TEST_P(BadStartup, StopsWithAnErrorNamingTheAssetAndThePlace) {
    const BadContentCase& c = GetParam();
    TempContent tmp;
    RunArgs a;
    a.content = copyContent(tmp);
    a.prefs = tmp.file("prefs.sqlite");
    const std::string target = a.content + "/" + c.file;
    if (c.text) writeFile(target, c.text);
    else fs::remove(target);

    const std::string dumpFile = tmp.file("dump.json");
    GameRun run = runGame(dumpFile, a);
    ASSERT_TRUE(run.process.spawned);
    ASSERT_TRUE(run.process.exited) << "ended by signal " << run.process.signal << "\n" << run.process.err;
    EXPECT_NE(run.process.exitCode, 0);
    EXPECT_EQ(run.process.err.rfind("error: ", 0), 0u) << run.process.err;
    for (auto& fragment : c.expected) EXPECT_NE(run.process.err.find(fragment), std::string::npos)
        << "missing \"" << fragment << "\" in:\n" << run.process.err;
    EXPECT_FALSE(fs::exists(dumpFile)) << "a run that never started leaves no dump";
}

INSTANTIATE_TEST_SUITE_P(
    Tables, BadStartup,
    ::testing::Values(
        BadContentCase{"MissingRegistry", "Resources/SatchelStorage.json", nullptr,
                       {"Resources/SatchelStorage.json", "\"SatchelStorage\" is missing"}},
        BadContentCase{"EmptySlot", "Resources/SatchelStorage.json",
                       R"({ "type": "Storage", "fields": { "_assets": [ { "asset": "AppConfig" }, null ] } })",
                       {"Resources/SatchelStorage.json: /fields/_assets/1: ", "empty slot"}},
        BadContentCase{"ReloadSceneIsNoService", "Resources/SatchelStorage.json",
                       R"({ "type": "Storage", "fields": { "_assets": [ { "asset": "ReloadScene" } ] } })",
                       {"Resources/SatchelStorage.json: /fields/_assets/0: ", "\"ReloadScene\"", "not a loadable"}},
        BadContentCase{"SharedIntIsNoService", "Resources/SatchelStorage.json",
                       R"({ "type": "Storage", "fields": { "_assets": [
                            { "asset": "AppConfig" }, { "asset": "Events/Ping" }, { "asset": "Variables/Loads" } ] } })",
                       {"Resources/SatchelStorage.json: /fields/_assets/2: ", "\"Variables/Loads\"", "not a loadable"}},
        BadContentCase{"MalformedScene", "Scenes/Main.json", "{ \"objects\": [ { \"id\": \"probe\",\n",
                       {"Scenes/Main.json", "malformed JSON"}},
        BadContentCase{"SceneReferenceToNoAsset", "Scenes/Main.json",
                       R"({ "objects": [ { "id": "x", "components": [
                            { "type": "GameEventListener", "fields": { "Event": { "asset": "Events/Nope" } } } ] } ] })",
                       {"Scenes/Main.json: /objects/0/components/0/fields/Event: ", "\"Events/Nope\""}}),
    CaseName{});

// --- stored values of the wrong kind ----------------------------------------------------------------

struct WrongKindCase {
    const char* name;
    // Shown in test listings instead of the struct's bytes, which change from run to run.
    friend void PrintTo(const WrongKindCase& c, std::ostream* os) { *os << c.name; }
    const char* key;
    std::optional<int> storedInt;  // written as an integer entry when set, else as `storedText`
    const char* storedText;
    const char* warning;  // what the warning says the entry holds where something else was read
    // What the store holds after the run: the game rewrites what it changes and leaves the rest.
    std::optional<int> afterInt;
    std::optional<std::string> afterText;
};

class WrongKindInStore : public ::testing::TestWithParam<WrongKindCase> {};

TEST_P(WrongKindInStore, ReadsAsTheDefaultWithAWarningAndTheRunGoesOn) {
    const WrongKindCase& c = GetParam();
    TempContent tmp;
    const std::string prefs = tmp.file("prefs.sqlite");
    {
        auto store = engine::PrefStore::open(prefs);
        if (c.storedInt) store->setInt(c.key, *c.storedInt);
        else store->setString(c.key, c.storedText);
    }
    RunArgs a;
    a.prefs = prefs;
    GameRun run = runGame(tmp.file("dump.json"), a);
    ASSERT_CLEAN_RUN(run);

    const std::string fragment = std::string(c.key) + ": holds " + c.warning;
    bool warned = false;
    for (auto& l : run.dump.at("log"))
        if (l.at("severity") == "warning" && l.at("message").get<std::string>().find(fragment) != std::string::npos)
            warned = true;
    EXPECT_TRUE(warned) << "no warning with \"" << fragment << "\" in " << run.dump.at("log").dump(1);
    EXPECT_NE(run.process.err.find(fragment), std::string::npos) << run.process.err;

    EXPECT_EQ(prefInt(run.dump, c.key), c.afterInt);
    EXPECT_EQ(prefText(run.dump, c.key), c.afterText);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, WrongKindInStore,
    ::testing::Values(
        // Read as the default 1, then raised twice by the scene: the text is replaced by an integer.
        WrongKindCase{"TextWhereTheLevelIs", "User_Level", std::nullopt, "three", "text where an integer", 3,
                      std::nullopt},
        // Read as "no date", so this run records its own start date over it.
        WrongKindCase{"IntegerWhereTheStartDateIs", "Ads_StartDate", 12345, nullptr, "an integer where text",
                      std::nullopt, kNowStored},
        // Read as the default "on"; nothing writes the setting, so the odd entry stays as it was.
        WrongKindCase{"TextWhereASwitchIs", "Settings_WithVibration", std::nullopt, "yes", "text where an integer",
                      std::nullopt, "yes"}),
    CaseName{});

// --- text in the store that is not UTF-8 ------------------------------------------------------------

TEST(HeadlessDump, ForeignTextInTheStoreIsDumpedEscapedWithAWarningNamingTheKey) {
    TempContent tmp;
    const std::string prefs = tmp.file("prefs.sqlite");
    engine::PrefStore::open(prefs)->setString("Foreign", "\xff\xfe");
    RunArgs a;
    a.prefs = prefs;
    GameRun run = runGame(tmp.file("dump.json"), a);
    ASSERT_CLEAN_RUN(run);
    EXPECT_EQ(prefText(run.dump, "Foreign"), "\\xff\\xfe");
    EXPECT_NE(run.process.err.find(prefs + ": Foreign: holds text that is not UTF-8"), std::string::npos)
        << run.process.err;
    EXPECT_FALSE(fs::exists(tmp.file("dump.json.partial")));
}

}  // namespace

// --- the game's own content --------------------------------------------------------------------

// What `make run` starts: the shipped content must boot, play its first scene and stay quiet.
TEST(ShippedContent, BootsItsFirstSceneWithoutWarnings) {
    TempContent tmp;
    RunArgs a;
    a.content = std::string(TEST_CONTENT_DIR) + "/../../content";
    a.prefs = tmp.file("prefs.sqlite");
    a.length = {"--seconds", "5"};
    a.dt = "0.0166666667";
    GameRun run = runGame(tmp.file("dump.json"), a);
    ASSERT_CLEAN_RUN(run);
    EXPECT_TRUE(run.dump.at("log").empty()) << run.dump.at("log").dump(2);
    EXPECT_EQ(run.dump.at("sceneLoads"), 1);
    EXPECT_EQ(run.dump.at("scenes").at(0).at("name"), "Game");
    EXPECT_EQ(raised(run.dump, "Events/LevelStarted"), 1);
    // The first level's start segment sets its bullet supply; its two enemies count themselves in.
    EXPECT_EQ(variable(run.dump, "Variables/Bullets"), 4);
    EXPECT_EQ(variable(run.dump, "Variables/Enemies"), 2);
    EXPECT_EQ(prefText(run.dump, "Ads_StartDate"), kNowStored);
}

// A scripted timeline goes through the runner's input path: it can raise event assets, and a
// timeline the runner cannot use stops it before the first frame, naming the entry.
TEST(ScriptedInput, RaisesEventsByNameAndRefusesBadTimelines) {
    TempContent dir;
    const std::string good = dir.file("good.json"), bad = dir.file("bad.json"), wrong = dir.file("wrong.json");
    writeFile(good, R"([{"t": 0.1, "pointer": "down", "at": [540, 300]}, {"t": 0.2, "raise": "Events/Ping"},
                        {"t": 0.3, "pointer": "up", "at": [540, 320]}])");
    writeFile(bad, R"([{"t": 0.5, "raise": "Events/Ping"}, {"t": 0.2, "raise": "Events/Ping"}])");
    writeFile(wrong, R"([{"t": 0, "raise": "Events/NoSuchEvent"}])");
    RunArgs a;
    a.prefs = dir.file("prefs.sqlite");
    GameRun plain = runGame(dir.file("plain.json"), a);
    ASSERT_CLEAN_RUN(plain);
    a.prefs = dir.file("prefs2.sqlite");
    a.extra = {"--input", good, "--screen", "720x1280"};
    GameRun r = runGame(dir.file("dump.json"), a);
    ASSERT_CLEAN_RUN(r);
    const auto lines = probeLines(r.dump);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ping: frame 10, time 0.200"), lines.end()) << r.dump["log"];
    EXPECT_GT(raised(r.dump, "Events/Ping"), raised(plain.dump, "Events/Ping"));
    EXPECT_EQ(r.dump["subsystems"]["input"]["events"], 2);
    EXPECT_EQ(r.dump["subsystems"]["input"]["held"], false);

    for (const auto& [file, expected] : {std::pair{bad, "entry 1 (/1): times go backwards"},
                                         std::pair{wrong, "entry 0 (/0): cannot raise \"Events/NoSuchEvent\""}}) {
        a.extra = {"--input", file};
        GameRun failed = runGame(dir.file("dump-bad.json"), a);
        EXPECT_TRUE(failed.process.exited && failed.process.exitCode == 1) << describe(failed.process);
        EXPECT_NE(failed.process.err.find(expected), std::string::npos) << failed.process.err;
        EXPECT_TRUE(failed.dumpText.empty()) << "no frame ran";
    }
}

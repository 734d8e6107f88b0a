// The shipped screens through the real binary: headless runs with scripted pointer input, read
// back from the run's dump.
#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/prefs/PrefStore.h"
#include "tests/support/ShippedRun.h"
#include "tests/support/TempContent.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const std::string kContent = std::string(TEST_CONTENT_DIR) + "/../../content";

// Screen pixels (origin lower left) of the shipped buttons at 1080x1920, once their panel's
// entry tween has settled.
constexpr int kPlay[2] = {540, 570};
constexpr int kVibration[2] = {293, 135};
constexpr int kSound[2] = {787, 135};
constexpr int kAim[2] = {540, 240};
constexpr int kRetry[2] = {540, 800};

// Adds readers to DumpedRun without a constructor or private members, so it stays an aggregate:
// run() fills it by bracing the result of runDumped.
struct ScreenRun : DumpedRun {
    // The dump is const here, so [] cannot add a missing key as it would on a mutable Json; the
    // whole path has to exist. The reference points into this run's dump and lives no longer than
    // the run.
    const Json& screens() const { return dump["assets"]["Screens/CanvasManager"]["state"]["screens"]; }
    bool visible(const std::string& screen) const {
        for (auto& s : screens())
            if (s["name"] == screen) return s["visible"];
        // The helper returns a value, so it cannot use an ASSERT macro. Without this recorded
        // failure a misspelt name would give false and quietly satisfy an EXPECT_FALSE.
        ADD_FAILURE() << "no screen " << screen;
        return false;
    }
    // A state that is not an object, or has no text, reads as "", so the caller's comparison fails
    // with a plain mismatch instead of an exception.
    std::string text(const std::string& path) const {
        Json s = state(path, "LocalizedText");
        return s.is_object() ? s.value("text", "") : "";
    }
    // Counts over the whole run. The event's asset must be in the dump, since a const lookup does
    // not create it.
    int raised(const std::string& event) const { return dump["assets"][event]["state"]["raised"]; }
};

// GoogleTest builds a new fixture for each test, so tests share no files. The runs inside one test
// do share prefs.sqlite: a level or setting stored by one run is what the next one starts with,
// and so the order of run() calls matters.
class Screens : public ::testing::Test {
protected:
    // One headless run of `content` (the shipped content unless a test made its own copy).
    ScreenRun run(const std::string& timeline, double seconds, std::vector<std::string> extra = {}) {
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // the game reads it. It replaces the timeline of the test's previous run.
        if (!timeline.empty()) std::ofstream(tmp.file("input.json")) << timeline;
        // With no timeline the input path is empty, so an input.json left by an earlier run is not
        // replayed.
        return {runDumped(content, tmp.file("prefs.sqlite"), tmp.file("dump.json"), seconds,
                          timeline.empty() ? "" : tmp.file("input.json"), extra)};
    }
    // Gives two entries, down at t and up 0.1 s later, without the enclosing brackets, so callers
    // can join several with ", ". tap(0.5, kPlay) presses at 0.500000 and lifts at 0.600000, both
    // at [540, 570]. The run must last beyond t + 0.1 for the lift to count.
    static std::string tap(double t, const int at[2]) {
        return R"({"t": )" + std::to_string(t) + R"(, "pointer": "down", "at": [)" + std::to_string(at[0]) + ", " +
               std::to_string(at[1]) + R"(]}, {"t": )" + std::to_string(t + 0.1) + R"(, "pointer": "up", "at": [)" +
               std::to_string(at[0]) + ", " + std::to_string(at[1]) + "]}";
    }
    // One entry without brackets, like tap(). The event name goes in unescaped, so it must not
    // hold quotes or backslashes.
    static std::string raise(double t, const std::string& event) {
        return R"({"t": )" + std::to_string(t) + R"(, "raise": ")" + event + "\"}";
    }
    // Call it before run(), which hands the same prefs.sqlite to the game.
    void storeLevel(int level) {
        auto store = engine::PrefStore::open(tmp.file("prefs.sqlite"));
        store->setInt("User_Level", level);
    }
    // A copy of the shipped content this test may change.
    void ownContent() {
        // From here on run() and write() use the copy. The recursive option is needed because the
        // files the tests change sit in subfolders.
        content = tmp.file("content");
        fs::copy(kContent, content, fs::copy_options::recursive);
    }
    // Replaces the whole file, and the folder must already exist. Call ownContent() first: until
    // then `content` names the shipped folder itself.
    void write(const std::string& file, const std::string& text) { std::ofstream(content + "/" + file) << text; }

    TempContent tmp;
    std::string content = kContent;
};

TEST_F(Screens, TheFourScreensSitOnTheirLayersAndEverySceneLoadShowsTheInitialSet) {
    ScreenRun first = run("", 0.5);
    // An ASSERT, because the loop below indexes entries 0 to 3 and must not run on a shorter list.
    ASSERT_EQ(first.screens().size(), 4u);
    const std::vector<std::pair<std::string, int>> layers = {
        {"StartLevel", 0}, {"CompleteLevel", 1}, {"FailedLevel", 1}, {"PlayingLevel", 0}};
    // Compares by position, so the order of the screens in the dump is part of what is checked.
    for (std::size_t i = 0; i < layers.size(); ++i) {
        EXPECT_EQ(first.screens()[i]["name"], layers[i].first);
        EXPECT_EQ(first.screens()[i]["layer"], layers[i].second);
    }
    EXPECT_TRUE(first.visible("StartLevel"));
    for (const char* s : {"CompleteLevel", "FailedLevel", "PlayingLevel"}) EXPECT_FALSE(first.visible(s)) << s;

    // Play, fail, retry: the reload puts the screens back to the initial set.
    ScreenRun replay = run("[" + tap(0.5, kPlay) + ", " + raise(1.0, "Events/Failed") + ", " + tap(1.8, kRetry) + "]", 2.5);
    // The opening load counts too: one start and one retry make 2. This also proves the retry tap
    // landed, which the visible set alone could not, as it equals that of an untouched run.
    EXPECT_EQ(replay.dump["sceneLoads"], 2);
    EXPECT_TRUE(replay.visible("StartLevel"));
    for (const char* s : {"CompleteLevel", "FailedLevel", "PlayingLevel"}) EXPECT_FALSE(replay.visible(s)) << s;

    // The same timeline stopped before the retry, to look at the state that the reload above
    // cleared.
    ScreenRun failed = run("[" + tap(0.5, kPlay) + ", " + raise(1.0, "Events/Failed") + "]", 1.5);
    EXPECT_FALSE(failed.visible("PlayingLevel")) << "gone, as on a win: its aim button is not live under the failure";
    EXPECT_TRUE(failed.visible("FailedLevel"));
    EXPECT_FALSE(failed.visible("StartLevel"));
}

struct LanguageCase {
    const char* name;
    // Extra command line arguments for run(); an empty list leaves the language at the run's
    // default.
    std::vector<std::string> flags;
    const char* title;
    const char* play;
    // Names the row in test listings instead of dumping its bytes, which vary from run to run.
    friend void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }
};

// WithParamInterface adds the parameter without a second ::testing::Test base; TestWithParam would
// bring one in beside the one from Screens.
class StartScreenLanguages : public Screens, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(StartScreenLanguages, ShowTheStoredLevelInTheDeviceLanguage) {
    // Any level but 1 will do: a run with nothing stored shows level 1, so a 7 can only come from
    // the store.
    storeLevel(7);
    ScreenRun r = run("", 0.5, GetParam().flags);
    EXPECT_EQ(r.text("StartLevel(Clone)/Content/Layout/TitlePlate/Title"), GetParam().title);
    EXPECT_EQ(r.text("StartLevel(Clone)/Content/Layout/PlayButton/Label"), GetParam().play);
}

// The lambda turns each row's name into part of the test name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, StartScreenLanguages,
    ::testing::Values(LanguageCase{"English", {}, "Level 7", "Tap to play"},
                      LanguageCase{"Portuguese", {"--language", "28"}, "N\xC3\xADvel 7", "Toque para jogar"},
                      LanguageCase{"Spanish", {"--language", "34"}, "Nivel 7", "Toca para jugar"},
                      LanguageCase{"NoDocumentFallsBackToEnglish", {"--language", "15"}, "Level 7", "Tap to play"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Screens, ATapAnywhereOnTheStartScreenPlaysButTheOtherControlsKeepTheirTaps) {
    struct TapCase {
        const char* where;
        int at[2];
        bool plays;
    };
    // An array member cannot be initialised from another array, hence the button coordinates
    // copied one by one.
    const TapCase cases[] = {
        {"the play button", {kPlay[0], kPlay[1]}, true},
        {"the title", {540, 1705}, true},
        {"the run of levels", {540, 1524}, true},
        {"the empty middle", {540, 1000}, true},
        {"a top corner", {30, 1890}, true},
        {"a bottom corner", {1050, 30}, true},
        {"the vibration toggle", {kVibration[0], kVibration[1]}, false},
        {"the sound toggle", {kSound[0], kSound[1]}, false},
        {"the boost offer", {540, 795}, false},
    };
    for (const TapCase& c : cases) {
        ScreenRun r = run("[" + tap(0.5, c.at) + "]", 1.0);
        // Compares the count, not just whether it was raised, so a tap that started play twice
        // would fail as well.
        EXPECT_EQ(r.raised("Events/StartPlaying"), c.plays ? 1 : 0) << c.where;
        EXPECT_EQ(r.visible("PlayingLevel"), c.plays) << c.where;
        EXPECT_EQ(r.visible("StartLevel"), !c.plays) << c.where;
        // The rows share one prefs file, so their order matters. The rows that play come first and
        // find vibration still on (true). The vibration row turns it off and stores that, so the
        // sound and boost rows, which do not touch it, also read false, matching their `plays`. A
        // playing row placed after the vibration row would fail here.
        EXPECT_EQ(r.state("StartLevel(Clone)/Content/Layout/Toggles/VibrationButton", "TertiaryButton")["state"], c.plays) << c.where;
    }
}

TEST_F(Screens, TheHudShowsTheStoredLevelInTheDeviceLanguageWhilePlaying) {
    storeLevel(7);
    // The stored 7 serves all three runs, since none of them wins a level; only the language flags
    // differ.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "Level 7"}, {{"--language", "28"}, "N\xC3\xADvel 7"}, {{"--language", "22"}, "\xE3\x83\xAC\xE3\x83\x99\xE3\x83\xAB 7"}};
    for (const auto& [flags, shown] : cases) {
        ScreenRun r = run("[" + tap(0.5, kPlay) + "]", 1.2, flags);
        EXPECT_TRUE(r.visible("PlayingLevel"));
        EXPECT_EQ(r.text("PlayingLevel(Clone)/Content/TopRow/LevelNumber"), shown);
    }
}

// Each toggle shows its stored setting, and a tap flips it, its state word and its overlay, and
// stores it; the sound setting silences the engine's output, read back from the audio dump.
TEST_F(Screens, ATapOnASettingToggleFlipsItsStateAndItsStateWordAndStoresIt) {
    struct ToggleCase {
        const char* button;
        const int* at;
        const char* onTitle;
        const char* offTitle;
        // Whether turning this setting off must mute the audio; for vibration the output has to
        // stay unmuted.
        bool mutes;
    };
    // The titles name what a tap will do, not the present state: a setting that is on reads "turn
    // off".
    const ToggleCase cases[] = {
        {"VibrationButton", kVibration, "Vibration: turn off", "Vibration: turn on", false},
        {"SoundButton", kSound, "Sound: turn off", "Sound: turn on", true},
    };
    for (const ToggleCase& c : cases) {
        // Puts the settings back to their defaults for each row. SQLite may keep recent writes in
        // the -wal and -shm files beside the database, so they go too. Removing a file that does
        // not exist is not an error, which covers the first row.
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(tmp.file(std::string("prefs.sqlite") + suffix));
        const std::string button = std::string("StartLevel(Clone)/Content/Layout/Toggles/") + c.button;
        ScreenRun before = run("", 0.5);
        EXPECT_EQ(before.state(button, "TertiaryButton")["state"], true) << c.button;
        EXPECT_EQ(before.text(button + "/Foreground/Title"), c.onTitle);
        EXPECT_FALSE(before.panel(button + "/Overlay")["activeSelf"]) << c.button;
        EXPECT_EQ(before.dump["subsystems"]["audio"]["muted"], false) << c.button;

        // The four runs of a row form a chain through the prefs file: default on, tapped off,
        // still off with no input, tapped on again. Reordering them changes what each one starts
        // from.
        ScreenRun after = run("[" + tap(0.5, c.at) + "]", 1.0);
        EXPECT_EQ(after.state(button, "TertiaryButton")["state"], false) << c.button;
        EXPECT_EQ(after.text(button + "/Foreground/Title"), c.offTitle);
        EXPECT_TRUE(after.panel(button + "/Overlay")["activeSelf"]) << c.button;
        EXPECT_EQ(after.dump["subsystems"]["audio"]["muted"], c.mutes) << c.button;

        // No input here, so an off state can only have come from the prefs file.
        ScreenRun stored = run("", 0.5);
        EXPECT_EQ(stored.state(button, "TertiaryButton")["state"], false) << c.button << ": the setting was stored";
        EXPECT_EQ(stored.dump["subsystems"]["audio"]["muted"], c.mutes) << c.button << ": a new run starts as stored";

        ScreenRun again = run("[" + tap(0.5, c.at) + "]", 1.0);
        EXPECT_EQ(again.state(button, "TertiaryButton")["state"], true) << c.button;
        EXPECT_EQ(again.text(button + "/Foreground/Title"), c.onTitle);
        EXPECT_EQ(again.dump["subsystems"]["audio"]["muted"], false) << c.button;
    }
}

// Level 1 teaches with a hand until the first shot, and never again in a later run; the crosshair
// turns to its hit colour while a drag holds the aim on the first enemy.
TEST_F(Screens, TheFirstLevelsHandTeachesUntilTheFirstShotAndTheCrosshairMarksAnEnemy) {
    const std::string hand = "PlayingLevel(Clone)/Content/AimButton/TutorialHand";
    const std::string caption = "PlayingLevel(Clone)/Content/AimButton/TutorialCaption";
    const std::string cross = "PlayingLevel(Clone)/Content/Crosshair";
    const std::string at = std::to_string(kAim[0]) + ", " + std::to_string(kAim[1]);
    const std::string press = R"({"t": 1.2, "pointer": "down", "at": [)" + at + "]}";
    // Moves the pointer 64 px left and 42 px up from the press, 0.04 s after it; this offset is
    // what brings the crosshair onto the first enemy.
    const std::string drag = R"({"t": 1.24, "pointer": "move", "at": [476, 282]})";
    // Lifts at the point where the drag ended, so the release itself moves the aim no further.
    const std::string release = R"({"t": 1.6, "pointer": "up", "at": [476, 282]})";

    ScreenRun playing = run("[" + tap(0.4, kPlay) + "]", 1.1);
    EXPECT_TRUE(playing.panel(hand)["activeSelf"]);
    EXPECT_TRUE(playing.panel(caption)["activeSelf"]);

    // Ends at 1.5 s with the pointer still down, so no shot is fired and the lesson is not yet
    // over for the runs that follow.
    ScreenRun held = run("[" + tap(0.4, kPlay) + ", " + press + ", " + drag + "]", 1.5);
    EXPECT_FALSE(held.panel(hand)["activeSelf"]) << "the hand steps aside while the player holds";
    EXPECT_EQ(held.text(caption), "Drag to aim");
    // The blue channel tells the colours apart: 0.1 in the hit colour, 1 in the crosshair's own.
    EXPECT_FLOAT_EQ(held.state(cross, "Image")["color"][2].get<float>(), 0.1f) << "on the first enemy";
    // The same press without the drag, so the colour difference comes from the aim alone.
    ScreenRun ahead = run("[" + tap(0.4, kPlay) + ", " + press + "]", 1.5);
    EXPECT_FLOAT_EQ(ahead.state(cross, "Image")["color"][2].get<float>(), 1.0f) << "straight ahead: no enemy";

    // The first run of this test that releases the aim. It has to come after the runs that expect
    // the lesson and before `later`, which relies on what it stored.
    ScreenRun shot = run("[" + tap(0.4, kPlay) + ", " + press + ", " + drag + ", " + release + "]", 2.0);
    EXPECT_FALSE(shot.panel(hand)["activeSelf"]);
    EXPECT_FALSE(shot.panel(caption)["activeSelf"]);
    // The same timeline as `playing` with the opposite result, so the difference comes from the
    // shared prefs file.
    ScreenRun later = run("[" + tap(0.4, kPlay) + "]", 1.1);
    EXPECT_FALSE(later.panel(hand)["activeSelf"]) << "a shot fired in an earlier run ends the lesson for good";
}

TEST_F(Screens, TheAimButtonRaisesOnAimOnPressAndReleaseAimOnRelease) {
    const std::string at = std::to_string(kAim[0]) + ", " + std::to_string(kAim[1]);
    const std::string press = R"({"t": 1.0, "pointer": "down", "at": [)" + at + "]}";
    ScreenRun held = run("[" + tap(0.4, kPlay) + ", " + press + "]", 1.6);
    EXPECT_EQ(held.raised("Events/OnAim"), 1) << "once, however long it is held";
    EXPECT_EQ(held.raised("Events/ReleaseAim"), 0);
    EXPECT_TRUE(held.panel("PlayingLevel(Clone)/Content/Crosshair")["activeSelf"]);

    ScreenRun released = run("[" + tap(0.4, kPlay) + ", " + press + R"(, {"t": 1.5, "pointer": "up", "at": [)" + at + "]}]", 1.8);
    EXPECT_EQ(released.raised("Events/OnAim"), 1);
    EXPECT_EQ(released.raised("Events/ReleaseAim"), 1);
    EXPECT_FALSE(released.panel("PlayingLevel(Clone)/Content/Crosshair")["activeSelf"]);
    // The face sinks while held (its last step may pass the drop of 12) and is back up after the release.
    const std::string face = "PlayingLevel(Clone)/Content/AimButton/Face";
    // Index 1 is the rect's y, measured from the bottom of the screen, so a sunk face has the
    // smaller value and restY - heldY is the positive drop.
    const float heldY = held.state(face, "UiRect")["screenRect"][1], restY = released.state(face, "UiRect")["screenRect"][1];
    EXPECT_GE(restY - heldY, 12.f);
    // The upper bound is 12 * 1.2 + 0.01 = 14.41 px: room for a last step that overshoots, but not
    // for a face that keeps sinking.
    EXPECT_LE(restY - heldY, 12.f * 1.2f + 0.01f);
    // Compares with a run that never pressed the button, so a face that came only part of the way
    // back up would fail.
    EXPECT_FLOAT_EQ(restY, run("[" + tap(0.4, kPlay) + "]", 1.6).state(face, "UiRect")["screenRect"][1].get<float>());

    // A press the window lost (focus gone, the system took the finger): the aim ends unfired, and
    // the next press and release shoot as ever.
    const std::string cancel = R"(, {"t": 1.3, "pointer": "cancel", "at": [)" + at + "]}";
    ScreenRun cancelled = run("[" + tap(0.4, kPlay) + ", " + press + cancel + "]", 1.5);
    EXPECT_EQ(cancelled.raised("Events/CancelAim"), 1);
    EXPECT_EQ(cancelled.raised("Events/ReleaseAim"), 0) << "no shot";
    // `held` never fired, so its bullet count is the untouched supply; comparing with it avoids
    // tying the test to the level's number.
    EXPECT_EQ(cancelled.dump["assets"]["Variables/Bullets"]["state"], held.dump["assets"]["Variables/Bullets"]["state"]);
    EXPECT_EQ(cancelled.dump["assets"]["Variables/Aiming"]["state"], false);
    EXPECT_FALSE(cancelled.panel("PlayingLevel(Clone)/Content/Crosshair")["activeSelf"]);
    ScreenRun next = run("[" + tap(0.4, kPlay) + ", " + press + cancel + R"(, {"t": 1.5, "pointer": "down", "at": [)" + at +
                             R"(]}, {"t": 1.7, "pointer": "up", "at": [)" + at + "]}]",
                         1.9);
    // Both presses raise OnAim, at 1.0 and 1.5 s, but only the second ends in a release, hence 2
    // against 1.
    EXPECT_EQ(next.raised("Events/OnAim"), 2);
    EXPECT_EQ(next.raised("Events/ReleaseAim"), 1);
}

TEST_F(Screens, ShowingTheSameScreenAgainRestartsItsTween) {
    const std::string panel = "CompleteLevel(Clone)/Content";
    ScreenRun once = run("[" + raise(1.0, "Events/Completed") + "]", 1.3);
    ScreenRun twice = run("[" + raise(1.0, "Events/Completed") + ", " + raise(1.2, "Events/Completed") + "]", 1.3);
    const float elapsedOnce = once.state(panel, "TweenAnimation")["tween"]["elapsed"];
    const float elapsedTwice = twice.state(panel, "TweenAnimation")["tween"]["elapsed"];
    EXPECT_NEAR(elapsedOnce, 0.3, 0.03);
    // Shown at 1.0 and again at 1.2, then read at 1.3: a restarted tween has run 0.1 s, one left
    // alone 0.3 s. The tolerance of 0.03 is far below that gap of 0.2.
    EXPECT_NEAR(elapsedTwice, 0.1, 0.03) << "the second show rewound and replayed it";
    EXPECT_TRUE(twice.visible("CompleteLevel"));
}

TEST_F(Screens, TheProgressTrackPutsItsMarkerAt380AtFullProgress) {
    ownContent();
    // Two events of the test's own drive the Variables/Enemies asset directly, so progress can be
    // set without shooting. They go into the copied content, so ownContent() has to come first.
    write("Events/TwoEnemies.json", R"({"type": "GameEvent", "fields": {"Response": [
        {"target": {"asset": "Variables/Enemies"}, "method": "SetValue", "arg": 2}]}})");
    write("Events/Kill.json", R"({"type": "GameEvent", "fields": {"Response": [
        {"target": {"asset": "Variables/Enemies"}, "method": "Add", "arg": -1}]}})");
    // Left without its closing bracket so each run can append its kills. The count is set to 2
    // before the tap starts play.
    const std::string start = "[" + raise(0.2, "Events/TwoEnemies") + ", " + tap(0.4, kPlay);
    const std::string line = "PlayingLevel(Clone)/Content/Progress/Line";
    const std::string player = "PlayingLevel(Clone)/Content/Progress/Player";
    ScreenRun half = run(start + ", " + raise(1.0, "Events/Kill") + "]", 1.2);
    const Json lineRect = half.state(line, "UiRect")["screenRect"];
    EXPECT_EQ(lineRect[2], 400);
    EXPECT_EQ(half.state(player, "UiRect")["screenRect"][2], 40);
    // One kill of two is half progress: 380 / 2 = 190 px between the left edges of the marker and
    // the line.
    EXPECT_FLOAT_EQ(half.state(player, "UiRect")["screenRect"][0].get<float>() - lineRect[0].get<float>(), 190);
    EXPECT_EQ(half.state("PlayingLevel(Clone)/Content/TopRow/Enemies/Count", "Text")["text"], "1");

    ScreenRun full = run(start + ", " + raise(1.0, "Events/Kill") + ", " + raise(1.1, "Events/Kill") + "]", 1.2);
    // At 380 the centre of the 40 px marker is at 380 + 20 = 400, the right end of the 400 px
    // line. The line's rect from the half run is reused as the origin.
    EXPECT_FLOAT_EQ(full.state(player, "UiRect")["screenRect"][0].get<float>() - lineRect[0].get<float>(), 380);
}

TEST_F(Screens, ATranslationWithBrokenMarkupOrMissingGlyphsIsShownNotFatal) {
    ownContent();
    std::ifstream in(content + "/Localization/English.xml");
    std::stringstream buf;
    // The whole file is read into memory before write() truncates it.
    buf << in.rdbuf();
    std::string xml = buf.str();
    const std::string from = "Level {NUMBER}";
    // If the phrase is gone from the file, find() gives npos and replace() throws, so the test
    // cannot pass on unchanged text. The &lt; and &gt; escapes keep the XML well formed; the
    // broken markup appears only once the document is parsed: a <b> that is never closed and a
    // color tag with no end.
    xml.replace(xml.find(from), from.size(), "&lt;b&gt;Level {NUMBER} &lt;color=red \xE6\xBC\xA2\xE5\xAD\x97");
    write("Localization/English.xml", xml);
    ScreenRun r = run("", 0.5);
    // The complete <b> tag is taken out and {NUMBER} becomes 1, while the unfinished color tag
    // stays as plain text.
    EXPECT_EQ(r.text("StartLevel(Clone)/Content/Layout/TitlePlate/Title"), "Level 1 <color=red \xE6\xBC\xA2\xE5\xAD\x97");
    EXPECT_TRUE(r.dump["log"].empty()) << r.dump["log"];
}

}  // namespace

/*
 * Checks how pointer events become the button state, position and axes that game code reads, and
 * how timelines feed in such events. Events pushed directly, or released by an attached timeline
 * when its time comes, take effect at the next step, which also starts the per-frame values
 * afresh. That is why each test steps first and reads afterwards. The error tests need no engine:
 * they parse text or read files and compare the message with the expected place and reason.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/EngineModule.h"
#include "engine/core/Error.h"
#include "engine/input/Input.h"
#include "engine/input/InputTimeline.h"
#include "engine/input/Recording.h"
#include "engine/runtime/Engine.h"
#include "tests/support/TempContent.h"

using namespace engine;
using Json = nlohmann::json;

class InputFixture : public ::testing::Test {
protected:
    // Registered before the engine member is made, so that it gets its input subsystem.
    bool registered = (registerEngineTypes(), true);
    TempContent content;
    Engine engine{EngineOptions{content.dir()}};
    Scene& scene = engine.createScene("Test");
    InputSubsystem& input() { return *engine.subsystem<InputSubsystem>(); }
};

TEST_F(InputFixture, PressDragAndReleaseReadAsButtonStateAndAxes) {
    input().push({PointerEvent::Kind::Down, {100, 100}});
    engine.step(0.02);
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0) << "landing somewhere is not movement";
    input().push({PointerEvent::Kind::Move, {130, 80}});
    input().push({PointerEvent::Kind::Move, {150, 90}});
    engine.step(0.02);
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    // Both moves of the frame add up: 30 + 20 = 50 px across and -20 + 10 = -10 px in height. An
    // axis reads a tenth of that, hence 5 and -1.
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 5.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -1.0f);
    engine.step(0.02);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0) << "axes are per frame";
    input().push({PointerEvent::Kind::Up, {150, 90}});
    engine.step(0.02);
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(1)) << "only the primary pointer exists";
    EXPECT_EQ(Input::mousePosition(), Vec2(150, 90));
}

// A mouse moves to the button and presses it, often within one frame: the way there is no drag.
TEST_F(InputFixture, AHoverMoveInThePressesFrameIsNoMovementOfThePress) {
    input().push({PointerEvent::Kind::Move, {540, 1320}});
    engine.step(0.02);
    input().push({PointerEvent::Kind::Move, {540, 250}});
    input().push({PointerEvent::Kind::Down, {540, 250}});
    // Only these 10 px to the left count, giving -1. Had the way to the button been included,
    // Mouse Y would read -107.
    input().push({PointerEvent::Kind::Move, {530, 250}});
    engine.step(0.02);
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), -1.0f) << "only the move after the press";
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), 0) << "the 1,070 px on the way to the button are not a drag";
}

TEST_F(InputFixture, TimelineReleasesEntriesAtTheFirstFrameThatReachesTheirTime) {
    int raised = 0;
    // The command must be known before the text is parsed, since an action nobody registered is
    // refused there.
    InputTimeline::addCommand("count", {nullptr, [&](const Json&) { ++raised; }});
    auto timeline = InputTimeline::parse(Json::parse(R"([
        {"t": 0, "pointer": "down", "at": [10, 10]},
        {"t": 0.05, "count": true},
        {"t": 0.06, "pointer": "up", "at": [10, 10]}])"), "input.json");
    timeline.attach(input());
    engine.step(0.02);  // t = 0.02
    EXPECT_TRUE(Input::GetMouseButton(0));
    engine.step(0.02);  // 0.04
    EXPECT_EQ(raised, 0);
    engine.step(0.02);  // 0.06: both later entries, in their order
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    // The command list is shared by the whole process and this entry refers to the local counter,
    // so it must not outlive the test.
    InputTimeline::clearCommands();
}

// A press the platform lost, as a window run records it and a replay reads it back: no longer
// held, and not released either (nothing that waits for a release happens).
TEST_F(InputFixture, ACancelledPressEndsWithoutARelease) {
    // The recording's times fall on the ends of the first four frames, so each step below releases
    // exactly one entry: press, move, cancel, press.
    InputRecording recording;
    recording.pointer(0.02, {PointerEvent::Kind::Down, {100, 100}});
    recording.pointer(0.04, {PointerEvent::Kind::Move, {120, 100}});
    recording.pointer(0.06, {PointerEvent::Kind::Cancel, {120, 100}});
    recording.pointer(0.08, {PointerEvent::Kind::Down, {300, 300}});
    InputTimeline::parse(recording.entries(), "recording.json").attach(input());
    engine.step(0.02);
    engine.step(0.02);
    // Without a held button here, the checks after the cancel would pass for the wrong reason.
    ASSERT_TRUE(Input::GetMouseButton(0));
    engine.step(0.02);
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    // The cancel repeats the position of the move before it, and that position stays readable
    // afterwards.
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0) << "the end of a lost pointer is no movement";
    EXPECT_EQ(Input::mousePosition(), Vec2(120, 100));
    engine.step(0.02);
    EXPECT_TRUE(Input::GetMouseButtonDown(0)) << "the next press is a press";
}

// Each file of `dir` is refused with an error that holds its expected text.
static void expectEachRefused(const TempContent& dir, std::initializer_list<std::pair<std::string, std::string>> cases) {
    // A wrong result is noted and the loop goes on, so one run reports on all the files. The
    // expected text may be any part of the message.
    for (const auto& [name, expected] : cases) {
        try {
            (void)InputTimeline::read(dir.file(name));
            ADD_FAILURE() << name << " was accepted";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
        }
    }
}

// Entries count from 0, and the place in brackets is the path within the JSON. Only a time lower
// than the one before is refused; equal times are fine and keep their order in the list.
TEST(InputTimelineErrors, NameTheEntryAndWhatIsWrong) {
    struct Case {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"({"t": 0})", "a JSON list"},
        {R"([5])", "entry 0"},
        {R"([{"pointer": "down", "at": [1, 1]}])", "needs a time"},
        {R"([{"t": 1, "pointer": "down", "at": [1, 1]}, {"t": 0.5, "pointer": "up", "at": [1, 1]}])",
         "entry 1 (/1): times go backwards"},
        {R"([{"t": -1, "pointer": "down", "at": [1, 1]}])", "0 or more"},
        {R"([{"t": 0, "pointer": "press", "at": [1, 1]}])", "\"down\", \"move\", \"up\" or \"cancel\""},
        {R"([{"t": 0, "pointer": "down"}])", "needs \"at\""},
        {R"([{"t": 0, "pointer": "down", "at": [1]}])", "needs \"at\""},
        {R"([{"t": 0, "jump": true}])", "unknown action \"jump\""},
        {R"([{"t": 0}])", "exactly one action"},
    };
    for (const auto& c : cases) {
        try {
            // The file name is only a label for the message; no such file is read.
            InputTimeline::parse(Json::parse(c.json), "input.json");
            ADD_FAILURE() << c.json << " was accepted";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("input.json"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.json << " -> " << e.what();
        }
    }
}

// A timeline is bounded in entries and bytes, refused by its count before its entries are built;
// one at the bound is read.
TEST(InputTimelineErrors, ATimelinePastItsBoundsIsRefusedNamingTheLimit) {
    TempContent dir;
    // Each entry takes 35 bytes and a comma, so 250,000 of them make about 9 MB. That is well
    // below the size limit, which leaves the count as the only reason to refuse the longer list.
    auto entries = [](std::size_t n) {
        std::string text = "[";
        for (std::size_t i = 0; i < n; ++i) text += std::string(i ? "," : "") + R"({"t":0,"pointer":"move","at":[1,2]})";
        return text + "]";
    };
    dir.writeRaw("most.json", entries(InputTimeline::kMaxEntries));
    dir.writeRaw("more.json", entries(InputTimeline::kMaxEntries + 1));
    // Blanks between the brackets make this a valid empty list, so only its size can be at fault:
    // 16,777,216 blanks and two brackets are 16,777,218 bytes.
    dir.writeRaw("large.json", "[" + std::string(InputTimeline::kMaxFileBytes, ' ') + "]");
    EXPECT_EQ(InputTimeline::read(dir.file("most.json")).entries().size(), InputTimeline::kMaxEntries);
    expectEachRefused(dir, {
        {"more.json", "more.json: an input timeline has at most 250000 entries; this one has 250001"},
        {"large.json", "large.json: larger than the 16 MB limit of an input timeline (it has 16777218 bytes)"},
    });
}

// The timeline file goes through the one reader of the game's JSON.
TEST(InputTimelineErrors, TheFileIsReadAsEveryContentFileIs) {
    TempContent dir;
    // A repeated key is an error even though many JSON readers would quietly keep one of the two
    // values.
    dir.writeRaw("twice.json", R"([{"t": 0, "t": 1, "pointer": "down", "at": [1, 1]}])");
    // Writing a file beneath it makes folder.json a directory. The third name, missing.json, is
    // deliberately never written.
    dir.writeRaw("folder.json/inside", "");
    expectEachRefused(dir, {
        {"twice.json", "twice.json: /0/t: key \"t\" is given twice in one object"},
        {"folder.json", "folder.json: is a folder, not a file"},
        {"missing.json", "missing.json: file not found"},
    });
}

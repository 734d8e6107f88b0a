/*
 * Exercises the layers between the game and its device: haptics, the social and analytics
 * backends, and the application's pause signal. What a device can do is decided by the
 * process-wide application settings, so the tests set these first and build an engine afterwards.
 * Effects are read back from what the layers record: the haptics dump, the JSON lines in the data
 * folder, or the values a listener heard. Settings, vibration source and pause state outlive an
 * engine, so each has to be put back when a test is done with it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "engine/EngineModule.h"
#include "engine/core/Application.h"
#include "engine/core/Error.h"
#include "engine/haptics/Haptics.h"
#include "engine/input/InputTimeline.h"
#include "engine/runtime/ApplicationPause.h"
#include "engine/runtime/Engine.h"
#include "engine/sdk/Sdk.h"
#include "tests/support/TempContent.h"

namespace {
// The settings are shared by the whole process; resetting on both sides keeps a platform chosen in
// one test from reaching the next, even when a test stops early at a failed assertion.
class Layers : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Application::reset();
        engine::registerEngineTypes();
    }
    void TearDown() override { engine::Application::reset(); }
    TempContent content;
};
}  // namespace

TEST_F(Layers, HapticClipsLoadAndBadPointsAreRejectedWithTheirPlace) {
    content.write("Haptics/Kick1", R"({"type": "HapticClip", "fields": {"points": [
        {"time": 0, "intensity": 1, "sharpness": 0.5}, {"time": 0.08, "intensity": 0, "sharpness": 0.2}]}})");
    engine::Engine e{engine::EngineOptions{content.dir()}};
    auto* clip = e.assets().load<engine::HapticClip>("Haptics/Kick1");
    EXPECT_EQ(clip->name(), "Kick1");
    // The duration is the time of the last point.
    EXPECT_FLOAT_EQ(clip->duration(), 0.08f);

    // Each row breaks one rule: times start at 0 or later and do not go back, intensity and
    // sharpness stay within 0 to 1, and a point has all its fields. The number in the place is the
    // index of the offending point, so the out-of-order pair is reported at 1, not 0.
    const std::pair<std::string, std::string> bad[] = {
        {R"([{"time": 0.1, "intensity": 1, "sharpness": 0}, {"time": 0.05, "intensity": 1, "sharpness": 0}])",
         "/fields/points/1/time: out of order"},
        {R"([{"time": 0, "intensity": 1.5, "sharpness": 0}])", "/fields/points/0/intensity: out of range"},
        {R"([{"time": 0, "intensity": 1, "sharpness": -0.1}])", "/fields/points/0/sharpness: out of range"},
        {R"([{"time": -1, "intensity": 1, "sharpness": 0}])", "/fields/points/0/time: a point's time cannot be negative"},
        {R"([])", "at least one point"},
        {R"([{"time": 0, "intensity": 1}])", "no \"sharpness\""},
    };
    int n = 0;
    for (auto& [points, fragment] : bad) {
        const std::string path = "Haptics/Bad" + std::to_string(n++);
        content.write(path, R"({"type": "HapticClip", "fields": {"points": )" + points + "}}");
        try {
            (void)e.assets().load(path);
            ADD_FAILURE() << fragment;
        } catch (const engine::Error& err) {
            EXPECT_NE(std::string(err.what()).find(fragment), std::string::npos) << err.what();
        }
    }
}

TEST_F(Layers, DeviceFactsComeFromTheSettingsAndEveryPlayIsRecorded) {
    struct Case {
        engine::RuntimePlatform platform;
        bool advancedFlag, supported, advanced;
    };
    // The flag matters only on Android, where it turns advanced haptics on. The iPhone row has
    // them with the flag off, and the desktop row lacks them with the flag on.
    const Case cases[] = {{engine::RuntimePlatform::Android, false, true, false},
                          {engine::RuntimePlatform::Android, true, true, true},
                          {engine::RuntimePlatform::IPhone, false, true, true},
                          {engine::RuntimePlatform::Desktop, true, true, false},
                          {engine::RuntimePlatform::WebGL, false, false, false}};
    for (const Case& c : cases) {
        engine::Application::settings().platform = c.platform;
        engine::Application::settings().advancedHaptics = c.advancedFlag;
        engine::Engine e{engine::EngineOptions{content.dir()}};
        auto* h = e.subsystem<engine::HapticsSubsystem>();
        EXPECT_EQ(h->isVersionSupported(), c.supported) << engine::platformName(c.platform);
        EXPECT_EQ(h->deviceMeetsAdvancedRequirements(), c.advanced) << engine::platformName(c.platform);
    }
    // The settings still hold the last row, WebGL, where haptics are not supported. The play must
    // be recorded all the same, so a run can be checked on a platform that cannot vibrate.
    engine::Engine e{engine::EngineOptions{content.dir()}};
    auto* h = e.subsystem<engine::HapticsSubsystem>();
    h->playPreset(engine::HapticPreset::MediumImpact);
    const auto dump = h->dump();
    EXPECT_EQ(dump["backend"], "record");
    ASSERT_EQ(dump["plays"].size(), 1u);
    EXPECT_EQ(dump["plays"][0]["kind"], "preset");
    EXPECT_EQ(dump["plays"][0]["name"], "MediumImpact");
}

// The vibration the application hands over is asked for only where one can be felt (a desktop
// with a window, the browser); elsewhere, or when it has none, plays are only recorded.
TEST_F(Layers, TheHandedOverVibrationIsUsedOnlyWhereOneCanBeFelt) {
    struct Pad : engine::HapticBackend {
        std::string kind() const override { return "pad"; }
    };
    struct Case {
        engine::RuntimePlatform platform;
        bool headless, hasOne;
        const char* backend;
    };
    const Case cases[] = {{engine::RuntimePlatform::Desktop, false, true, "pad"},
                          {engine::RuntimePlatform::WebGL, false, true, "pad"},
                          {engine::RuntimePlatform::Desktop, true, true, "record"},
                          {engine::RuntimePlatform::Android, false, true, "record"},
                          {engine::RuntimePlatform::Desktop, false, false, "record"}};
    for (const Case& c : cases) {
        engine::Application::settings().platform = c.platform;
        engine::Application::settings().headless = c.headless;
        int asked = 0;
        // Replaces the source of the previous row. A null result with a reason in `why` means that
        // no vibration is available, and the subsystem falls back to recording.
        engine::HapticsSubsystem::setSource([&](std::string& why) -> std::unique_ptr<engine::HapticBackend> {
            ++asked;
            if (c.hasOne) return std::make_unique<Pad>();
            why = "none connected";
            return nullptr;
        });
        {
            engine::Engine e{engine::EngineOptions{content.dir()}};
            EXPECT_EQ(e.subsystem<engine::HapticsSubsystem>()->dump()["backend"], c.backend)
                << engine::platformName(c.platform) << (c.headless ? " headless" : "");
        }
        // One question is expected where the answer was used or was null, and none where the
        // platform or the headless flag already rules vibration out. A new row with hasOne false
        // must therefore be one where the source is asked.
        EXPECT_EQ(asked, std::string(c.backend) == "pad" || !c.hasOne ? 1 : 0) << engine::platformName(c.platform);
    }
    // The source is held outside the engines and refers to locals of the loop, so it must be
    // cleared before another engine asks it.
    engine::HapticsSubsystem::setSource({});
}

TEST_F(Layers, SocialInitCompletesOnALaterFrameAndLocalBackendsAppendJsonLines) {
    engine::Application::settings().persistentDataPath = content.file("data");
    engine::Engine e{engine::EngineOptions{content.dir()}};
    e.createScene("S");
    auto* social = e.subsystem<engine::SocialSdk>();
    auto* analytics = e.subsystem<engine::AnalyticsSdk>();
    int completions = 0;
    social->Init([&] { ++completions; });
    // Too early: the call is refused and not counted, yet it still leaves a line in the file.
    social->ActivateApp();
    EXPECT_FALSE(social->IsInitialized());
    EXPECT_EQ(social->activations(), 0);
    e.step(0.02);
    // The first step after Init must not complete it; the second does, and the callback runs once.
    EXPECT_EQ(completions, 0);
    e.step(0.02);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(social->IsInitialized());
    social->ActivateApp();
    EXPECT_EQ(social->activations(), 1);
    analytics->Initialize();

    // Both files are read while the engine is still alive, so the backends must have written their
    // lines out by now and not at shutdown. The four lines follow the order of the calls, with the
    // completion between the refused activation and the accepted one.
    std::ifstream in(content.file("data/social.jsonl"));
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["call"], "init");
    EXPECT_EQ(lines[1]["refused"], "not initialised");
    EXPECT_EQ(lines[2]["call"], "initialized");
    EXPECT_EQ(lines[3]["call"], "activateApp");
    std::ifstream a(content.file("data/analytics.jsonl"));
    std::string first;
    std::getline(a, first);
    EXPECT_EQ(nlohmann::json::parse(first)["call"], "initialize");
}

// Every boot resets the pause state: a listener kept from an earlier run must not end a new one.
TEST_F(Layers, APauseSubscriptionFromBeforeAResetEndsNothingAfterIt) {
    std::string heard;
    engine::Subscription before = engine::ApplicationPause::subscribe([&](bool) { heard += 'a'; });
    engine::ApplicationPause::reset();
    engine::Subscription after = engine::ApplicationPause::subscribe([&](bool) { heard += 'b'; });
    // The reset has already dropped the first listener. Ending its old handle now must leave the
    // second one in place, so raising the pause is heard as "b" alone.
    before.end();
    engine::ApplicationPause::raise(true);
    EXPECT_EQ(heard, "b");
    // The raised pause would otherwise still be in force for the next test.
    engine::ApplicationPause::reset();
}

TEST_F(Layers, TheTimelineRaisesPauseAndResumeAndRefusesOtherValues) {
    engine::Engine e{engine::EngineOptions{content.dir()}};
    e.createScene("S");
    std::vector<bool> heard;
    auto sub = engine::ApplicationPause::subscribe([&](bool paused) { heard.push_back(paused); });
    auto timeline = engine::InputTimeline::parse(
        nlohmann::json::parse(R"([{"t": 0, "app": "pause"}, {"t": 0, "app": "pause"}, {"t": 0.05, "app": "resume"}])"),
        "t.json");
    timeline.attach(*e.subsystem<engine::InputSubsystem>());
    // Five frames reach 0.1 s, and the resume at 0.05 falls due in the third. The second pause
    // changes nothing and is not heard again. The timeline has to keep running while paused, or
    // the resume would never come.
    for (int i = 0; i < 5; ++i) e.step(0.02);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    // An unknown value is refused while parsing, before anything is attached to an engine.
    EXPECT_THROW(engine::InputTimeline::parse(nlohmann::json::parse(R"([{"t": 0, "app": "sleep"}])"), "t.json"),
                 engine::Error);
}

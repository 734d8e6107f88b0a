/*
 * Runs the sound and vibration services inside a booted GameRun. A test first writes the assets
 * and the registry, then boots, and only then fetches the service from Storage, because boot works
 * from that content. The sound tests watch how a pool of audio sources is taken, freed and grown
 * as the engine is stepped. The vibration tests compare the plays recorded by the haptics
 * subsystem, and the warnings logged, with what the platform and settings call for.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>

#include "engine/audio/AudioSubsystem.h"
#include "engine/audio/Wav.h"
#include "engine/core/Log.h"
#include "engine/haptics/Haptics.h"
#include "game/app/AppData.h"
#include "game/feedback/PlayAudio.h"
#include "game/feedback/PlayVibration.h"
#include "game/loader/Storage.h"
#include "tests/support/GameRun.h"

using game::PlayAudio;
using game::PlayVibration;

namespace {

// Writes a mono file whose samples all have the same value; only its length matters to these
// tests. At 22050 samples a second, 0.1 s gives 2205 samples.
void writeTone(const TempContent& content, const std::string& file, double seconds) {
    engine::PcmData pcm;
    pcm.rate = 22050;
    pcm.channels = 1;
    pcm.samples.assign(static_cast<std::size_t>(seconds * pcm.rate), 1000);
    // The tone is the first file written under Sounds, so its folder may not exist yet.
    std::filesystem::create_directories(std::filesystem::path(content.file(file)).parent_path());
    engine::writeWav(content.file(file), pcm);
}

class Sounds : public ::testing::Test {
protected:
    void SetUp() override {
        run.content.write("AppConfig", R"({"type": "AppConfig", "fields": {"logType": 7}})");
        run.content.write("PlayAudio", R"({"type": "PlayAudio"})");
        writeTone(run.content, "Sounds/Beep.wav", 0.1);
        run.content.write("Sounds/Beep", R"({"type": "AudioClipScriptable", "fields": {"clip": "Sounds/Beep.wav", "volume": 0.8}})");
        // Uses the same short file as Beep but loops, so the loop flag alone makes it outlast the
        // clip.
        run.content.write("Sounds/Hum", R"({"type": "AudioClipScriptable", "fields": {"clip": "Sounds/Beep.wav", "loop": true}})");
        // Has neither clip nor volume, for the default volume and for the refusal to play.
        run.content.write("Sounds/Default", R"({"type": "AudioClipScriptable"})");
        // Registry and content have to be complete before boot, and the service can be fetched
        // only after it.
        run.registry({"AppConfig", "PlayAudio"});
        run.boot();
        audio = game::Storage::Get<PlayAudio>();
    }
    game::AudioClipScriptable* sound(const std::string& path) {
        return run.engine().assets().load<game::AudioClipScriptable>(path);
    }
    GameRun run;
    // Borrowed from Storage and not owned here; null until SetUp has booted the run.
    PlayAudio* audio = nullptr;
};

}  // namespace

TEST_F(Sounds, LoadMakesTenIdleSilentSourcesUnderOneHiddenSurvivingObject) {
    ASSERT_NE(audio, nullptr);
    engine::SceneObject* parent = audio->parentObject();
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->name(), "AudioManager --------------------");
    EXPECT_TRUE(engine::hasFlag(parent->hideFlags(), engine::HideFlags::HideInHierarchy));
    ASSERT_EQ(parent->childCount(), 10u);
    for (std::size_t i = 0; i < parent->childCount(); ++i) {
        auto* s = parent->child(i)->getComponent<engine::AudioSource>();
        EXPECT_EQ(parent->child(i)->name(), "AudioSource");
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->isPlaying());
        EXPECT_FALSE(s->loop);
        EXPECT_FALSE(s->playOnAwake);
        // A source is silent until a sound is given to it, which then sets the volume from its
        // description.
        EXPECT_EQ(s->volume, 0);
    }
    run.engine().loadScene("Extra");
    run.engine().step(0.02);
    // The parent is asked for again after the scene change, because the earlier pointer would
    // dangle if the object had not survived.
    ASSERT_NE(audio->parentObject(), nullptr);
    EXPECT_EQ(audio->parentObject()->childCount(), 10u);
    // Hidden from the hierarchy, but the audio part of the dump lists every source.
    EXPECT_EQ(run.engine().subsystem<engine::AudioSubsystem>()->dump()["sources"].size(), 10u);
    EXPECT_EQ(sound("Sounds/Default")->volume, 1.0f);
}

TEST_F(Sounds, ALoopingSoundPlaysUntilStoppedAndANewSourceComesOnlyWhenNoneIsFree) {
    engine::AudioSource* hum = audio->PlaySoundWithReturn(sound("Sounds/Hum"));
    ASSERT_NE(hum, nullptr);
    EXPECT_TRUE(hum->loop);
    // Sixty steps of 1/60 s make one second, ten times the clip's length, so a sound still playing
    // must be looping.
    for (int i = 0; i < 60; ++i) run.engine().step(1.0 / 60);
    EXPECT_TRUE(hum->isPlaying());
    // Stopping the loop gives its source back to the pool. Without this only nine would be free,
    // and the tenth beep below would already add one.
    audio->StopSound(hum);
    EXPECT_FALSE(hum->isPlaying());

    // A one-shot frees its source when it ends; ten at once fill the pool, the eleventh grows it.
    for (int i = 0; i < 10; ++i) audio->PlaySound(sound("Sounds/Beep"));
    EXPECT_EQ(audio->sources().size(), 10u);
    engine::AudioSource* eleventh = audio->PlaySoundWithReturn(sound("Sounds/Beep"));
    EXPECT_EQ(audio->sources().size(), 11u);
    // The added source gets the 0.8 from the description just as a pooled one would.
    EXPECT_EQ(eleventh->volume, 0.8f);
    // Twelve steps are 0.2 s, enough for all the beeps to end and free their sources.
    for (int i = 0; i < 12; ++i) run.engine().step(1.0 / 60);  // past the 0.1 s clip
    // Eleven sounds now fit the eleven sources: the added one is kept and reused, so the pool does
    // not grow again.
    for (int i = 0; i < 11; ++i) audio->PlaySound(sound("Sounds/Beep"));
    EXPECT_EQ(audio->sources().size(), 11u);
}

TEST_F(Sounds, AnAbsentSoundDescriptionIsRefusedWithAWarning) {
    engine::LogCapture log;
    EXPECT_EQ(audio->PlaySoundWithReturn(nullptr), nullptr);
    EXPECT_TRUE(log.contains("no sound description to play")) << (log.lines().empty() ? "" : log.lines()[0].message);
    EXPECT_EQ(audio->PlaySoundWithReturn(sound("Sounds/Default")), nullptr);
    EXPECT_TRUE(log.contains("\"Sounds/Default\" has no clip; nothing played."));
    // Neither refusal may leave a source running.
    for (auto* s : audio->sources()) EXPECT_FALSE(s->isPlaying());
}

namespace {

// One row of the table: the system and settings to set up, then what must be played and logged.
// The name also becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores.
struct HapticCase {
    const char* name;
    engine::RuntimePlatform platform;
    bool advanced;
    bool vibration;
    // Lists both Body1 and Kick1 or neither, so when clips exist the service still has to pick the
    // right one for the platform.
    bool withClip;
    std::string played;   // "clip:<name>" or "preset:<name>" or "" for nothing
    std::string warning;  // the decorated warning, or ""
    // Names the row in test listings instead of dumping its bytes, which vary from run to run.
    friend void PrintTo(const HapticCase& c, std::ostream* os) { *os << c.name; }
};

class Haptics : public ::testing::TestWithParam<HapticCase> {};

// The smallest clip these tests need, with a single point.
std::string clipJson() {
    return R"({"type": "HapticClip", "fields": {"points": [{"time": 0, "intensity": 1, "sharpness": 1}]}})";
}

}  // namespace

TEST_P(Haptics, PickItemFollowsTheGateAndFallbackChain) {
    const HapticCase& c = GetParam();
    GameRun run;
    // Set before boot, so the services already load under this platform.
    engine::Application::settings().platform = c.platform;
    engine::Application::settings().advancedHaptics = c.advanced;
    run.content.write("AppConfig", R"({"type": "AppConfig", "fields": {"logType": 7}})");
    run.content.write("Haptics/Body1", clipJson());
    run.content.write("Haptics/Kick1", clipJson());
    run.content.write("PlayVibration", std::string(R"({"type": "PlayVibration", "fields": {"hapticClips": )") +
                                           (c.withClip ? R"([{"asset": "Haptics/Body1"}, {"asset": "Haptics/Kick1"}])" : "[]") + "}}");
    run.registry({"AppConfig", "PlayVibration"});
    run.boot();
    // Switched after boot and just before the play, so the setting has to be honoured at the time
    // of playing.
    game::AppData::Settings()->WithVibration.Value(c.vibration);
    // Capturing starts after boot, which keeps messages logged while loading out of the
    // comparison.
    engine::LogCapture log;
    game::Storage::Get<PlayVibration>()->PickItem();

    const auto& plays = run.engine().subsystem<engine::HapticsSubsystem>()->plays();
    if (c.played.empty()) {
        EXPECT_TRUE(plays.empty());
    } else {
        // Stops the test here if nothing was played, since the next line indexes the first play.
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_EQ(plays[0].kind + ":" + plays[0].name, c.played);
    }
    std::vector<std::string> warnings;
    for (auto& l : log.lines())
        if (l.severity == engine::LogSeverity::Warning) warnings.push_back(l.message);
    // The whole list is compared, so a second warning fails the row as well.
    if (c.warning.empty()) EXPECT_TRUE(warnings.empty());
    else EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
}

// Android without advanced haptics goes straight to the preset: no clip is looked up, so none is
// reported missing. Advanced Android looks for Kick1, while iPhone and desktop look for Body1. If
// the clip is absent, one warning is logged and the preset plays. With vibration off, or on WebGL,
// nothing plays and nothing is logged even though the clips are there.
INSTANTIATE_TEST_SUITE_P(
    Cases, Haptics,
    ::testing::Values(
        HapticCase{"AndroidPlainPlaysThePresetWithoutLookingForClips", engine::RuntimePlatform::Android, false, true, false,
                   "preset:Selection", ""},
        HapticCase{"AndroidAdvancedPlaysKick1", engine::RuntimePlatform::Android, true, true, true, "clip:Kick1", ""},
        HapticCase{"AndroidAdvancedWithoutTheClipWarnsAndPlaysThePreset", engine::RuntimePlatform::Android, true, true,
                   false, "preset:Selection", "<color=yellow>Haptic clip \"Kick1\" not found.</color>"},
        HapticCase{"IPhonePlaysBody1", engine::RuntimePlatform::IPhone, false, true, true, "clip:Body1", ""},
        HapticCase{"IPhoneWithoutTheClipWarnsAndPlaysThePreset", engine::RuntimePlatform::IPhone, false, true, false,
                   "preset:Selection", "<color=yellow>Haptic clip \"Body1\" not found.</color>"},
        HapticCase{"DesktopPlaysBody1", engine::RuntimePlatform::Desktop, false, true, true, "clip:Body1", ""},
        HapticCase{"DesktopWithoutTheClipFallsBack", engine::RuntimePlatform::Desktop, false, true, false,
                   "preset:Selection", "<color=yellow>Haptic clip \"Body1\" not found.</color>"},
        HapticCase{"VibrationOffSilencesEverything", engine::RuntimePlatform::IPhone, false, false, true, "", ""},
        HapticCase{"UnsupportedSystemSilencesEverything", engine::RuntimePlatform::WebGL, false, true, true, "", ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(HapticsService, EveryMomentUsesItsRowAndTapOnlyLogs) {
    GameRun run;
    engine::Application::settings().platform = engine::RuntimePlatform::IPhone;
    run.content.write("Haptics/Body1", clipJson());
    run.content.write("Other/Body1", clipJson());
    // Two clips share the name Body1 in different folders, so the lookup by name has two
    // candidates.
    run.content.write("PlayVibration",
                      R"({"type": "PlayVibration", "fields": {"hapticClips": [{"asset": "Haptics/Body1"}, {"asset": "Other/Body1"}]}})");
    run.registry({"PlayVibration"});
    run.boot();
    auto* v = game::Storage::Get<PlayVibration>();
    auto* haptics = run.engine().subsystem<engine::HapticsSubsystem>();
    v->PickItem();
    ASSERT_EQ(haptics->plays().size(), 1u);
    EXPECT_EQ(haptics->plays()[0].asset, "Haptics/Body1");  // the first of two of a name

    // The rest, with no clips for them: each falls back to its own preset.
    void (PlayVibration::*moments[])() = {&PlayVibration::PickItem2, &PlayVibration::PickItem3,
                                          &PlayVibration::BoostOfSpeed, &PlayVibration::TouchTheGround,
                                          &PlayVibration::Shot, &PlayVibration::SomethingWrong};
    // The calls run in table order, and the expected presets below are listed in that same order.
    for (auto m : moments) (v->*m)();
    std::vector<std::string> presets;
    // Starts at 1 because play 0 is the clip from PickItem above.
    for (std::size_t i = 1; i < haptics->plays().size(); ++i) presets.push_back(haptics->plays()[i].name);
    EXPECT_EQ(presets, (std::vector<std::string>{"Selection", "MediumImpact", "Success", "Warning", "MediumImpact", "Failure"}));

    game::AppData::Settings()->WithVibration.Value(false);
    engine::LogCapture log;
    v->Tap();
    // One clip and six presets make seven; Tap must add none.
    EXPECT_EQ(haptics->plays().size(), 7u);
    // Tap logs its line even though vibration is off.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].message, "Tap");
    EXPECT_EQ(log.lines()[0].severity, engine::LogSeverity::Info);
}

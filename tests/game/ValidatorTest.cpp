#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/audio/Synth.h"
#include "engine/audio/Wav.h"
#include "engine/runtime/Engine.h"
#include "game/GameModule.h"
#include "game/editor/Validator.h"
#include "game/feedback/AudioClipScriptable.h"
#include "tests/support/TempContent.h"

using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {
const std::string kGameContent = std::string(TEST_CONTENT_DIR) + "/../../content";

std::vector<std::uint8_t> bytesOf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Validator : public ::testing::Test {
protected:
    void SetUp() override { game::registerGameModule(); }
};
}  // namespace

TEST_F(Validator, TheCommittedSoundsAreWhatTheirRecipesMake) {
    const auto recipes = engine::readSynthRecipes(kGameContent + "/Sounds/Sounds.synth");
    std::vector<std::string> names;
    for (const auto& r : recipes) {
        names.push_back(r.name);
        const auto committed = bytesOf(kGameContent + "/Sounds/" + r.name + ".wav");
        EXPECT_EQ(engine::encodeWav(engine::synthesize(r)), committed) << r.name << ": run game-tools synth";
    }
    EXPECT_THAT(names, ::testing::UnorderedElementsAre("Shot", "Hit", "Explosion", "Win", "Lose", "Click", "Aim"));
    engine::Engine eng(engine::EngineOptions{kGameContent});
    for (const auto& n : names) {
        auto* sound = eng.assets().load<game::AudioClipScriptable>("Sounds/" + n);
        ASSERT_TRUE(sound->clip) << n;
        EXPECT_GT(sound->clip->length(), 0.03) << n;
    }
}

TEST_F(Validator, TheGameContentPasses) {
    engine::Engine eng(engine::EngineOptions{kGameContent});
    const auto report = game::validateContent(kGameContent);
    EXPECT_GT(report.files, 30u);
    EXPECT_THAT(report.problems, ::testing::IsEmpty());
}

TEST_F(Validator, EveryKnownFaultIsReportedInOneRunWithFileAndPlace) {
    TempContent c;
    c.write("Project", R"({"productName": "T", "scenes": ["Main"]})");
    c.write("Events/Ping", R"({"type": "GameEvent"})");
    c.write("Scenes/Main", R"({"objects": [{"id": "a", "components": [{"type": "GameEventListener",
        "fields": {"Event": {"asset": "Events/Ping"}, "Response": [{"target": {"asset": "Events/Ping"}, "method": "Rise"}]}}]}]})");
    engine::PcmData pcm;
    pcm.rate = 8000;
    pcm.channels = 1;
    pcm.samples.assign(800, 0);
    auto wav = engine::encodeWav(pcm);
    fs::create_directories(c.file("Sounds"));
    engine::writeWav(c.file("Sounds/Good.wav"), pcm);
    wav.resize(100);
    std::ofstream(c.file("Sounds/Cut.wav"), std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), 100);
    c.write("Sounds/Silent", R"({"type": "AudioClipScriptable"})");
    c.write("Sounds/Loud", R"({"type": "AudioClipScriptable", "fields": {"clip": "Sounds/Good.wav", "volume": 3}})");
    c.write("Sounds/Broken", R"({"type": "AudioClipScriptable", "fields": {"clip": "Sounds/Cut.wav"}})");
    c.write("Haptics/Body1", R"({"type": "HapticClip", "fields": {"points": [
        {"time": 0.2, "intensity": 1, "sharpness": 0}, {"time": 0.1, "intensity": 1, "sharpness": 0}]}})");
    c.write("Haptics/Kick1", R"({"type": "HapticClip", "fields": {"points": [{"time": 0, "intensity": 1, "sharpness": 0}]}})");
    c.write("PlayVibration", R"({"type": "PlayVibration", "fields": {"hapticClips": [{"asset": "Haptics/Kick1"}]}})");
    c.writeRaw("Localization/English.xml", R"(<Language ID="10"><Text key="Play">Play</Text><Text key="On">On</Text></Language>)");
    c.writeRaw("Localization/Spanish.xml", R"(<Language ID="34"><Text key="Play">Jugar</Text></Language>)");
    c.writeRaw("Localization/Broken.xml", "<Language ID=\"28\">\n<Text key=\"Play\">Jogar</Language>");
    c.write("Templates/Title", R"({"id": "t", "name": "Title", "components": [{"type": "LocalizedText",
        "fields": {"localeKey": "Play"}}, {"type": "LocalizedText", "fields": {"localeKey": "Quit"}}]})");
    c.writeRaw("Sounds/Bad.synth", R"({"sounds": {"X": {"seconds": 1, "layers": [{"wave": "hum"}]}}})");

    engine::Engine eng(engine::EngineOptions{c.dir()});
    const auto report = game::validateContent(c.dir());
    std::string all;
    for (const auto& p : report.problems) all += p + "\n";
    const std::string d = c.dir();
    const std::vector<std::string> expected = {
        d + "/Scenes/Main.json: /objects/0/components/0/fields/Response/0/method",
        d + "/Haptics/Body1.json: /fields/points/1/time: out of order",
        d + "/Sounds/Broken.json: /fields/clip: " + d + "/Sounds/Cut.wav: truncated",
        d + "/Sounds/Cut.wav: truncated",
        d + "/Sounds/Silent.json: /fields/clip: a sound description without a clip plays nothing",
        d + "/Sounds/Loud.json: /fields/volume: out of range",
        d + "/PlayVibration.json: /fields/hapticClips: no clip named \"Body1\"",
        d + "/Localization/Spanish.xml: /Language: the key \"On\" is missing",
        d + "/Localization/Broken.xml: line 2: ",
        d + "/Sounds/Bad.synth: /sounds/X/layers/0/wave: expected sine",
        d + "/Templates/Title.json: /components/1/fields/localeKey: the key \"Quit\" is not in " + d +
            "/Localization/English.xml",
    };
    for (const auto& e : expected) EXPECT_THAT(all, HasSubstr(e));
    EXPECT_FALSE(report.ok());
}

TEST_F(Validator, InspectShowsBoxesLabelsAndOnlyTheFieldsWhoseConditionHolds) {
    TempContent c;
    c.write("Off", R"({"type": "AppConfig", "fields": {"OverrideLevel": false, "DebugLevel": 4}})");
    c.write("On", R"({"type": "AppConfig", "fields": {"OverrideLevel": true, "DebugLevel": 4}})");
    engine::Engine eng(engine::EngineOptions{c.dir()});
    const std::string off = game::inspectAsset(c.dir(), "Off");
    const std::string on = game::inspectAsset(c.dir(), "On");
    EXPECT_THAT(off, HasSubstr("[Game]\n  creativeMode: false\n"));
    EXPECT_THAT(off, ::testing::Not(HasSubstr("Level: 4")));
    EXPECT_THAT(on, HasSubstr("  OverrideLevel: true\n  Level: 4\n"));
    EXPECT_THAT(on, HasSubstr("targetFrameRate: 30 (frames per second)"));
}

/*
 * Checks the game's content validator, first on the shipped content and then on small throwaway
 * folders with known faults. The shipped folder must have sounds below a loudness limit that match
 * their recipes, and must give no problems. The other tests write files into a TempContent, often
 * through TextFolder, then open an engine on that folder and call validateContent or inspectAsset,
 * so the files have to be complete before that step. Problems are mostly joined into one string
 * with a newline after each, which lets a test look for fragments in whatever order they were
 * reported.
 */
#include <cstdio>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/audio/Synth.h"
#include "engine/audio/Wav.h"
#include "engine/core/Error.h"
#include "engine/runtime/Engine.h"
#include "engine/text/Font.h"
#include "engine/text/TextLayout.h"
#include "game/GameModule.h"
#include "game/editor/Validator.h"
#include "game/feedback/AudioClipScriptable.h"
#include "tests/support/CraftedFont.h"
#include "tests/support/TempContent.h"

using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {
// The shipped content is found relative to the test content folder that the build passes in as
// TEST_CONTENT_DIR, so moving either folder breaks the tests that use it.
const std::string kGameContent = std::string(TEST_CONTENT_DIR) + "/../../content";

// Reads the whole file in binary mode, so no line ending is translated and the bytes can be
// compared exactly. A file that cannot be opened gives an empty vector instead of an error; a
// missing WAV therefore shows up as a mismatch in the comparison.
std::vector<std::uint8_t> bytesOf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Registration happens before each test because the JSON written below names game types that must
// be known when it is read. It runs many times in one process, so registerGameModule has to stand
// being repeated.
class Validator : public ::testing::Test {
protected:
    void SetUp() override { game::registerGameModule(); }
};
}  // namespace

// No shipped sound clips: every WAV of the game peaks at or below -1 dBFS, which leaves room for the
// mixer's sum and for a phone's resampling.
TEST_F(Validator, NoShippedSoundPeaksAboveMinusOneDecibel) {
    // Decibels become a factor by 10^(dB/20): -1 dB is about 0.891, so the limit is about 29203.6.
    // A peak of 29203 passes and one of 29204 fails.
    const double limit = 32767 * std::pow(10.0, -1.0 / 20);
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kGameContent + "/Sounds")) {
        if (entry.path().extension() != ".wav") continue;
        const engine::PcmData pcm = engine::readWav(entry.path().string());
        int peak = 0;
        // The magnitude is taken as int because -32768 gives 32768, one more than an int16_t can
        // hold.
        for (const std::int16_t s : pcm.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_LE(peak, limit) << entry.path().filename() << " peaks at " << 20 * std::log10(peak / 32767.0) << " dBFS";
        ++checked;
    }
    // Without this, a folder that holds no WAV would pass with nothing measured.
    EXPECT_GT(checked, 0);
}

// Makes each sound again from its recipe and compares the encoded file byte for byte with the
// committed one. This holds only while synthesis and encoding give the same bytes on each run, and
// a changed recipe needs its WAV made again and committed with it.
TEST_F(Validator, TheCommittedSoundsAreWhatTheirRecipesMake) {
    const auto recipes = engine::readSynthRecipes(kGameContent + "/Sounds/Sounds.synth");
    std::vector<std::string> names;
    for (const auto& r : recipes) {
        names.push_back(r.name);
        const auto committed = bytesOf(kGameContent + "/Sounds/" + r.name + ".wav");
        EXPECT_EQ(engine::encodeWav(engine::synthesize(r)), committed) << r.name << ": run game-tools synth";
    }
    // The matcher wants exactly these names in any order, so a recipe that is added, renamed or
    // dropped has to be changed here too.
    EXPECT_THAT(names, ::testing::UnorderedElementsAre("Shot", "Hit", "Explosion", "Win", "Lose", "Click", "Aim", "Miss",
                                                       "Switch", "Trapdoor", "Fall", "Coin", "BoostBought", "BoostRefused",
                                                       "Music"));
    // A matching WAV is not enough for the game, which loads a sound through its
    // AudioClipScriptable. This part checks that each recipe name also has such an asset and that
    // its clip is filled in.
    engine::Engine eng(engine::EngineOptions{kGameContent});
    for (const auto& n : names) {
        auto* sound = eng.assets().load<game::AudioClipScriptable>("Sounds/" + n);
        // ASSERT and not EXPECT: the next statement dereferences the clip, so the test must stop
        // here if there is none.
        ASSERT_TRUE(sound->clip) << n;
        EXPECT_GT(sound->clip->length(), 0.03) << n;
    }
}

TEST_F(Validator, TheGameContentPasses) {
    engine::Engine eng(engine::EngineOptions{kGameContent});
    const auto report = game::validateContent(kGameContent);
    // An empty problem list would also come from a run that looked at almost nothing; the file
    // count shows that the folder was really walked.
    EXPECT_GT(report.files, 30u);
    EXPECT_THAT(report.problems, ::testing::IsEmpty());
}

// Puts many separate faults into one folder and validates once, which shows that one bad file does
// not keep the others from being reported. To cover a new kind of fault, add its file here and its
// message to the expected list.
TEST_F(Validator, EveryKnownFaultIsReportedInOneRunWithFileAndPlace) {
    TempContent c;
    c.write("Project", R"({"productName": "T", "scenes": ["Main"]})");
    c.write("Events/Ping", R"({"type": "GameEvent"})");
    // The event and the target both exist, so the method name "Rise" is the one thing wrong, and
    // the problem is expected at the method's own place.
    c.write("Scenes/Main", R"({"objects": [{"id": "a", "components": [{"type": "GameEventListener",
        "fields": {"Event": {"asset": "Events/Ping"}, "Response": [{"target": {"asset": "Events/Ping"}, "method": "Rise"}]}}]}]})");
    // Silent mono sound of 800 samples at 8000 per second, a tenth of a second. It is written
    // whole as Good.wav and cut as Cut.wav.
    engine::PcmData pcm;
    pcm.rate = 8000;
    pcm.channels = 1;
    pcm.samples.assign(800, 0);
    auto wav = engine::encodeWav(pcm);
    fs::create_directories(c.file("Sounds"));
    engine::writeWav(c.file("Sounds/Good.wav"), pcm);
    // The samples alone take 800 * 2 = 1600 bytes, so the first 100 bytes cannot hold the sound
    // they announce, and the reader should call the file truncated.
    wav.resize(100);
    std::ofstream(c.file("Sounds/Cut.wav"), std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), 100);
    c.write("Sounds/Silent", R"({"type": "AudioClipScriptable"})");
    // The clip here is the good one, so the volume is the single fault of this file.
    c.write("Sounds/Loud", R"({"type": "AudioClipScriptable", "fields": {"clip": "Sounds/Good.wav", "volume": 3}})");
    // One damaged WAV leads to two expected problems: one for Cut.wav itself and one for this
    // description, which refers to it.
    c.write("Sounds/Broken", R"({"type": "AudioClipScriptable", "fields": {"clip": "Sounds/Cut.wav"}})");
    // The times run 0.2 and then 0.1. The point reported is the one that steps back, index 1, not
    // the one before it.
    c.write("Haptics/Body1", R"({"type": "HapticClip", "fields": {"points": [
        {"time": 0.2, "intensity": 1, "sharpness": 0}, {"time": 0.1, "intensity": 1, "sharpness": 0}]}})");
    c.write("Haptics/Kick1", R"({"type": "HapticClip", "fields": {"points": [{"time": 0, "intensity": 1, "sharpness": 0}]}})");
    // Body1 exists as a file but is left out of this list. The expected problem is about the list,
    // which shows that a clip lying in the folder does not count until it is listed.
    c.write("PlayVibration", R"({"type": "PlayVibration", "fields": {"hapticClips": [{"asset": "Haptics/Kick1"}]}})");
    // English has the keys Play and On, and Spanish has only Play, so "On" is reported against the
    // Spanish file.
    c.writeRaw("Localization/English.xml", R"(<Language ID="10"><Text key="Play">Play</Text><Text key="On">On</Text></Language>)");
    c.writeRaw("Localization/Spanish.xml", R"(<Language ID="34"><Text key="Play">Jugar</Text></Language>)");
    // The line break after the first tag puts the unclosed Text element on the second line, which
    // proves that the reported position counts lines.
    c.writeRaw("Localization/Broken.xml", "<Language ID=\"28\">\n<Text key=\"Play\">Jogar</Language>");
    // The first text uses a key that exists and the second one does not, so the place must point
    // at component 1.
    c.write("Templates/Title", R"({"id": "t", "name": "Title", "components": [{"type": "LocalizedText",
        "fields": {"localeKey": "Play"}}, {"type": "LocalizedText", "fields": {"localeKey": "Quit"}}]})");
    // Names where names belong, here an object and a number: a clear problem, not an end of the run.
    c.write("Sounds/Odd", R"({"type": {"clip": "Sounds/Good.wav"}})");
    c.write("Templates/Odd", R"({"id": "o", "name": "Odd", "components": [{"type": 7, "fields": {"localeKey": "Play"}}]})");
    c.writeRaw("Sounds/Bad.synth", R"({"sounds": {"X": {"seconds": 1, "layers": [{"wave": "hum"}]}}})");

    engine::Engine eng(engine::EngineOptions{c.dir()});
    const auto report = game::validateContent(c.dir());
    std::string all;
    for (const auto& p : report.problems) all += p + "\n";
    const std::string d = c.dir();
    // Each entry is a piece of a message, usually the file, the place in it and the start of the
    // reason. The entry for Broken.xml stops before the column number, which leaves the XML reader
    // free to choose it.
    const std::vector<std::string> expected = {
        d + "/Scenes/Main.json: /objects/0/components/0/fields/Response/0/method",
        d + "/Haptics/Body1.json: /fields/points/1/time: out of order",
        d + "/Sounds/Broken.json: /fields/clip: refers to a file that failed (" + d + "/Sounds/Cut.wav)",
        d + "/Sounds/Cut.wav: truncated",
        d + "/Sounds/Silent.json: /fields/clip: a sound description without a clip plays nothing",
        d + "/Sounds/Loud.json: /fields/volume: out of range",
        d + "/PlayVibration.json: /fields/hapticClips: no clip named \"Body1\"",
        d + "/Localization/Spanish.xml: /Language: the key \"On\" is missing",
        d + "/Localization/Broken.xml: line 2, column ",
        d + "/Sounds/Bad.synth: /sounds/X/layers/0/wave: expected sine",
        d + "/Sounds/Odd.json: /type: missing asset type",
        d + "/Templates/Odd.json: /components/0/type: missing component type",
        d + "/Templates/Title.json: /components/1/fields/localeKey: the key \"Quit\" is not in " + d +
            "/Localization/English.xml",
    };
    // Only the presence of each fragment is checked; further problems or another order would still
    // pass. Exact counts are left to the tests below.
    for (const auto& e : expected) EXPECT_THAT(all, HasSubstr(e));
    EXPECT_FALSE(report.ok());
}

// The two assets differ only in OverrideLevel. DebugLevel is 4 in both, so whether it is printed
// depends on the condition and not on its value.
TEST_F(Validator, InspectShowsBoxesLabelsAndOnlyTheFieldsWhoseConditionHolds) {
    TempContent c;
    c.write("Off", R"({"type": "AppConfig", "fields": {"OverrideLevel": false, "DebugLevel": 4}})");
    c.write("On", R"({"type": "AppConfig", "fields": {"OverrideLevel": true, "DebugLevel": 4}})");
    engine::Engine eng(engine::EngineOptions{c.dir()});
    const std::string off = game::inspectAsset(c.dir(), "Off");
    const std::string on = game::inspectAsset(c.dir(), "On");
    // The file does not set creativeMode, so this also shows that a field left at its default is
    // printed, indented under its box heading.
    EXPECT_THAT(off, HasSubstr("[Game]\n  creativeMode: false\n"));
    EXPECT_THAT(off, ::testing::Not(HasSubstr("Level: 4")));
    // The field is called DebugLevel in the JSON but is printed under its label "Level", which is
    // why the check on the other asset looks for "Level: 4".
    EXPECT_THAT(on, HasSubstr("  OverrideLevel: true\n  Level: 4\n"));
    EXPECT_THAT(on, HasSubstr("targetFrameRate: 30 (frames per second)"));
}

namespace {
// A content folder with one language document per entry and one titled template: the smallest
// folder on which a shown-text fault shows.
struct TextFolder {
    // Public so that a test can add files or replace the ones written here, as long as it does so
    // before it calls problems().
    TempContent c;
    // Takes pairs of file name and whole document. The sizing argument is raw JSON that is pasted
    // between other fields of the text component, so it must be one or more complete fields
    // without a comma at either end.
    explicit TextFolder(const std::vector<std::pair<std::string, std::string>>& languages, float width = 200,
                        const std::string& sizing = R"("fontSize": 40)") {
        c.write("Project", R"({"productName": "T", "scenes": ["Main"]})");
        c.write("Scenes/Main", R"({"objects": []})");
        std::string files;
        for (auto& [name, text] : languages) {
            c.writeRaw("Localization/" + name, text);
            // Builds the manager's list of references, with a comma before each entry except the
            // first. Each document passed in gets listed; one written later by a test does not,
            // and a test below relies on that.
            files += (files.empty() ? "" : ", ") + std::string(R"({"asset": "Localization/)") + name + "\"}";
        }
        c.write("Localization/Manager", R"({"type": "LocalizationManager", "fields": {"localizationFiles": [)" + files + "]}}");
        // The rectangle is centred on its anchor: a width of 200 gives offsets from -100 to 100.
        // Word wrapping is off, so a long text has to fit on one line and cannot escape the width
        // check by breaking.
        c.write("Screens/Title", R"({"name": "Title", "components": [
            {"type": "UiRect", "fields": {"offsetMin": [)" + std::to_string(-width / 2) + R"(, -20], "offsetMax": [)" +
                                     std::to_string(width / 2) + R"(, 20]}},
            {"type": "LocalizedText", "fields": {"localeKey": "Play", )" + sizing + R"(, "enableWordWrapping": false}}]})");
    }
    // Opens a new engine on each call, so files written since the folder was built are seen. The
    // engine is gone again when the list is returned.
    std::vector<std::string> problems() {
        engine::Engine eng(engine::EngineOptions{c.dir()});
        return game::validateContent(c.dir()).problems;
    }
};

// The text goes in as it is, without XML escaping. That lets a test pass bytes that are not UTF-8,
// but a caller must not use characters such as & or < as plain text.
std::string language(int id, const std::string& play) {
    return "<Language ID=\"" + std::to_string(id) + "\"><Text key=\"Play\">" + play + "</Text></Language>";
}
}  // namespace

// What the game cannot show is refused: a text wider than its rectangle, a character its font lacks,
// bytes that are not UTF-8, a language number past 32 bits; each in the language that has it.
TEST_F(Validator, RefusesWhatAScreenCannotShowInAnyShippedLanguage) {
    struct Row {
        const char* name;
        std::string spanish;  // beside an English "Play" that fits
        std::string says;     // empty: no problem
    };
    // The column in the NotUtf8 row can be counted: the two opening tags take 18 + 17 characters
    // and "Toca " takes 5, so the bad byte stands at column 41. It is \xC3, which starts a
    // two-byte sequence that \x28 cannot continue.
    const Row rows[] = {
        {"Fits", language(34, "Jugar"), ""},
        {"WiderThanItsRectangle", language(34, "Jugar ahora mismo, ya"),
         "Screens/Title.json: object \"/Title\" (LocalizedText \"Play\"): Spanish (34): \"Jugar ahora mismo, ya\" needs "},
        {"ACharacterTheFontLacks", language(34, "\xE6\x97\xA5"),
         "Screens/Title.json: object \"/Title\" (LocalizedText \"Play\"): Spanish (34) shows \"\xE6\x97\xA5\" (U+65E5), "
         "which no face has: tried DejaVuSans.ttf, DroidSansFallback.ttf; if a shipped face covers the script, build once"},
        {"NotUtf8", language(34, "Toca \xC3\x28 para"), "Spanish.xml: line 1, column 41: not UTF-8"},
        {"IdBeyond32Bits", "<Language ID=\"99999999999\"><Text key=\"Play\">Jugar</Text></Language>",
         "Spanish.xml: <Language> ID \"99999999999\" is not a 32-bit whole number"},
        {"IdWithSpacesReadsAsTheGameReadsIt", "<Language ID=\" 34 \"><Text key=\"Play\">Jugar</Text></Language>", ""},
    };
    for (const Row& r : rows) {
        // The English text fits in each row, so whatever is reported comes from the Spanish
        // document.
        TextFolder f({{"English.xml", language(10, "Play")}, {"Spanish.xml", r.spanish}});
        const auto problems = f.problems();
        std::string all;
        for (auto& p : problems) all += p + "\n";
        // An empty fragment is found in any string, so the rows that expect no problem need this
        // stricter comparison and must skip the checks below.
        if (r.says.empty()) {
            EXPECT_EQ(all, "") << r.name;
            continue;
        }
        EXPECT_EQ(problems.size(), 1u) << r.name << ":\n" << all;
        EXPECT_THAT(all, HasSubstr(r.says)) << r.name;
    }
}

// An auto-sized text is measured at its minimum size, the smallest the game draws it: one that
// fits there passes, one that does not says what it needs and has, and the size it would fit at.
TEST_F(Validator, AnAutoSizedTextIsMeasuredAtItsMinimumSize) {
    const std::string autoSized = R"("fontSize": 40, "enableAutoSizing": true, "fontSizeMin": 20, "fontSizeMax": 40)";
    // "Jetzt spielen" appears with both kinds of sizing: it passes when it may shrink to 20 and
    // fails when fixed at 40. That pair shows that the minimum size is what gets measured.
    const struct Row {
        const char* name;
        std::string sizing;
        const char* german;
        const char* says;  // empty: no problem
    } rows[] = {
        {"FitsOnlyAtItsMinimum", autoSized, "Jetzt spielen", ""},
        {"TooWideEvenAtItsMinimum", autoSized, "Spielbeginnbest\xC3\xA4tigung",
         "German (15): \"Spielbeginnbest\xC3\xA4tigung\" needs "},
        {"FixedSizeTooWide", R"("fontSize": 40)", "Jetzt spielen", "German (15): \"Jetzt spielen\" needs "},
    };
    for (const Row& r : rows) {
        TextFolder f({{"English.xml", language(10, "Play")}, {"German.xml", language(15, r.german)}}, 200, r.sizing);
        const auto problems = f.problems();
        std::string all;
        for (auto& p : problems) all += p + "\n";
        if (!*r.says) {
            EXPECT_EQ(all, "") << r.name;
            continue;
        }
        // The message is taken apart below, so the test stops here unless there is exactly one.
        ASSERT_EQ(problems.size(), 1u) << r.name << ":\n" << all;
        EXPECT_THAT(all, HasSubstr(r.says)) << r.name;
        // The size it names is one at which the text does fit, and is below the one measured.
        float need = 0, size = 0, has = 0, fits = 0;
        const auto at = all.find(" needs ");
        // sscanf returns how many values it read, so 2 means that the wording matched up to the
        // second number. Changing the wording of this message means changing both formats here.
        ASSERT_EQ(std::sscanf(all.c_str() + at, " needs %f of width at size %f", &need, &size), 2) << all;
        ASSERT_EQ(std::sscanf(all.c_str() + all.find(" and has "), " and has %f; it would fit at size %f", &has, &fits), 2)
            << all;
        // The size named in the message must be the one measured: 20 for the auto-sized row and 40
        // for the fixed one.
        EXPECT_EQ(size, std::string(r.sizing).find("enableAutoSizing") != std::string::npos ? 20.f : 40.f) << r.name;
        EXPECT_GT(need, has) << r.name;
        EXPECT_LT(fits, size) << r.name;
        // Width grows about in step with size, so the fitting size is near size * has / need. If a
        // text needs 250 at size 40 and has 200, that is 32, and the test accepts anything above
        // 31.8 and below 40. The 0.2 leaves room for rounding down.
        EXPECT_GT(fits, size * has / need - 0.2f) << r.name;
    }
}

TEST_F(Validator, AScreenRenamedInTheListOnlyIsRefused) {
    TextFolder f({{"English.xml", language(10, "Play")}});
    // StartLevel is accepted and StartScreen is not, so the place must name entry 1 of the list.
    f.c.write("Screens/Manager", R"({"type": "CanvasManager", "fields": {"canvas": [{"name": "StartLevel"},
        {"name": "StartScreen", "layer": 1}]}})");
    const auto problems = f.problems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_THAT(problems[0], HasSubstr("Screens/Manager.json: /fields/canvas/1/name: no screen \"StartScreen\" in the game"));
}

// An empty or missing folder cannot start the game, so it cannot pass; an XML document that no
// manager lists, or whose ID no device reports, is never shown: a warning, not a failure.
TEST_F(Validator, AFolderTheGameCannotStartFailsAndAnUnlistedDocumentWarns) {
    TempContent empty;
    // One folder exists but is empty and the other was never created; both must give a failed
    // report and not an exception.
    for (const std::string& dir : {empty.dir(), empty.file("Missing")}) {
        const auto report = game::validateContent(dir);
        EXPECT_FALSE(report.ok()) << dir;
    }
    // at(0) throws if the list is empty, which fails the test, where an index would read past the
    // end.
    EXPECT_THAT(game::validateContent(empty.dir()).problems.at(0), HasSubstr("Project.json: file not found"));

    // Klingon.xml is listed by the manager but has an ID that is refused; French.xml is written
    // afterwards and so is not listed. Each gives one of the two warnings.
    TextFolder f({{"English.xml", language(10, "Play")}, {"Klingon.xml", language(99, "Play")}});
    f.c.writeRaw("Localization/French.xml", language(12, "Jouer"));
    engine::Engine eng(engine::EngineOptions{f.c.dir()});
    const auto report = game::validateContent(f.c.dir());
    // The message is built only when the expectation fails, so front() is not called on the empty
    // list of a passing run.
    EXPECT_TRUE(report.ok()) << report.problems.front();
    ASSERT_EQ(report.warnings.size(), 2u);
    EXPECT_THAT(report.warnings[0], HasSubstr("Localization/Klingon.xml: /Language/@ID: 99 is not a language number"));
    EXPECT_THAT(report.warnings[1], HasSubstr("Localization/French.xml: not listed in the localizationFiles of "));
}

// Every fault of a file in one run, each once; a file that only leans on a bad one says so once.
TEST_F(Validator, EveryFaultOfAFileOnceAndEachReferrerOnce) {
    TextFolder f({{"English.xml", language(10, "Play")}});
    // Three different faults in three components: a value of the wrong kind, an unknown type and
    // an unknown field. The reader must carry on after each one to find the next.
    f.c.write("Templates/Three", R"({"name": "T", "components": [
        {"type": "UiRect", "fields": {"pivot": "middle"}},
        {"type": "NoSuchComponent"},
        {"type": "Image", "fields": {"colour": [1, 1, 1, 1]}}]})");
    f.c.write("Events/OnAim", R"({"type": "GameEvent", "fields": {"nope": 1}})");
    // Three scenes lean on the same bad event, to tell a fault repeated for each referrer from one
    // reported once.
    for (int i = 0; i < 3; ++i)
        f.c.write("Scenes/Uses" + std::to_string(i), R"({"objects": [{"components": [{"type": "GameEventListener",
            "fields": {"Event": {"asset": "Events/OnAim"}}}]}]})");
    const auto problems = f.problems();
    std::string all;
    for (auto& p : problems) all += p + "\n";
    const std::string d = f.c.dir();
    EXPECT_THAT(all, HasSubstr(d + "/Templates/Three.json: /components/0/fields/pivot"));
    EXPECT_THAT(all, HasSubstr(d + "/Templates/Three.json: /components/1/type"));
    EXPECT_THAT(all, HasSubstr(d + "/Templates/Three.json: /components/2/fields/colour"));
    // Three faults in Three.json, one in OnAim.json and one for each of the three scenes make
    // seven. An exact count also catches a problem that is reported twice.
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 3 + 1 + 3) << all;
    for (int i = 0; i < 3; ++i)
        EXPECT_THAT(all, HasSubstr(d + "/Scenes/Uses" + std::to_string(i) + ".json: refers to a file that failed (" + d +
                                   "/Events/OnAim.json)"));
    std::size_t onAim = 0;
    // rfind with position 0 asks whether the string starts with the prefix, and the true or false
    // adds 1 or 0. The scenes' problems mention the same file, but further on in the text, so they
    // are not counted.
    for (auto& p : problems) onAim += p.rfind(d + "/Events/OnAim.json: ", 0) == 0;
    EXPECT_EQ(onAim, 1u) << all;
}

// A font the game refuses, check refuses, by the same reader and in the same words; a font that
// opens but cannot draw a shipped text is reported with the text's key and language.
TEST_F(Validator, AFontTheGameCannotUseIsAProblemNamingItAndTheTextsItCannotDraw) {
    const auto good = bytesOf(kGameContent + "/Fonts/DejaVuSans.ttf");
    // The picture's bytes contain zeros, so the string is given its length of 29; built from the
    // literal alone it would end at the first zero, after 8 bytes.
    const struct Row {
        const char* name;
        std::string bytes;
        const char* says;
    } rows[] = {
        {"empty", "", "not a font (the file is empty)"},
        {"a picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x02\0\0\0", 29), "not a font FreeType can read"},
        {"cut short", std::string(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)),
         "not a font (cut short: its table"},
    };
    for (const Row& r : rows) {
        TextFolder f({{"English.xml", language(10, "Play")}});
        // The file takes the place of the default face, which the title uses because it names no
        // font of its own.
        f.c.writeRaw("Fonts/DejaVuSans.ttf", r.bytes);
        const std::string file = f.c.file("Fonts/DejaVuSans.ttf");
        try {
            (void)engine::FontFace::open(file);
            // Reached only if open() did not throw. The same fragment is then looked for in the
            // error and in the validator's problem, which keeps the two in the same words.
            ADD_FAILURE() << r.name << ": the game's reader took it";
        } catch (const engine::Error& e) {
            EXPECT_EQ(e.file(), file) << r.name;
            EXPECT_THAT(e.bare(), HasSubstr(r.says)) << r.name;
        }
        const auto problems = f.problems();
        ASSERT_EQ(problems.size(), 1u) << r.name << ": " << (problems.empty() ? "" : problems[0]);
        EXPECT_THAT(problems[0], HasSubstr("Fonts/DejaVuSans.ttf: ")) << r.name;
        EXPECT_THAT(problems[0], HasSubstr(r.says)) << r.name;
    }

    // A face that opens, whose "P" is a glyph drawing too many parts and whose "y" has no outline.
    CraftedFont crafted;
    // Starts from a blank glyph and nests composites of 16 parts three deep. That multiplies to 16
    // * 16 * 16 = 4096 parts, far past the limit of 256, although no single glyph has more than
    // 16.
    int nested = crafted.blank();
    for (int level = 0; level < 3; ++level) nested = crafted.composite(nested, 16);
    crafted.map(U'P', nested);
    crafted.map(U'y', crafted.blank());
    // These two letters can be drawn. The Spanish text "la" uses nothing else, so the problem has
    // to come from the English "Play".
    for (char32_t c : {U'l', U'a'}) crafted.map(c, crafted.simple(4));
    TextFolder f({{"English.xml", language(10, "Play")}, {"Spanish.xml", language(34, "la")}});
    const auto bytes = crafted.bytes();
    f.c.writeRaw("Fonts/Crafted.ttf", std::string(bytes.begin(), bytes.end()));
    f.c.write("Fonts/Crafted", R"({"type": "Font", "fields": {"file": "Fonts/Crafted.ttf"}})");
    // Replaces the title that TextFolder wrote with one that names the crafted font.
    f.c.write("Screens/Title", R"({"name": "Title", "components": [
        {"type": "UiRect", "fields": {"offsetMin": [-100, -20], "offsetMax": [100, 20]}},
        {"type": "LocalizedText", "fields": {"localeKey": "Play", "fontSize": 40, "font": {"asset": "Fonts/Crafted"}}}]})");
    const auto problems = f.problems();
    std::string all;
    for (auto& p : problems) all += p + "\n";
    // Two characters of one text cannot be drawn, yet they belong in a single problem that names
    // both.
    ASSERT_EQ(problems.size(), 1u) << all;
    EXPECT_THAT(problems[0], HasSubstr("Screens/Title.json: object \"/Title\" (LocalizedText \"Play\"): "));
    EXPECT_THAT(problems[0], HasSubstr("Fonts/Crafted.ttf cannot draw \"P\" (U+0050): it draws more than 256 composite parts"));
    EXPECT_THAT(problems[0], HasSubstr("Fonts/Crafted.ttf cannot draw \"y\" (U+0079): it has no outline"));
    EXPECT_THAT(problems[0], HasSubstr("Localization/English.xml shows it there)"));
}

// A script the default faces lack is shown by a face named in the content's fallback list: its
// glyphs come from that face and `check` passes; without the entry, `check` names the characters,
// the faces it tried and where the face goes. A list the game cannot use is one problem naming the
// list and the entry.
TEST_F(Validator, AFaceInTheFallbackListShowsAScriptTheDefaultFacesLack) {
    const std::string thai = "\xE0\xB8\x81\xE0\xB9\x88\xE0\xB8\xB2";  // U+0E01 U+0E48 U+0E32: a consonant, a tone mark, a vowel
    CraftedFont crafted;
    for (char32_t c : {U'\u0E01', U'\u0E48', U'\u0E32'}) crafted.map(c, crafted.simple(4));
    const auto bytes = crafted.bytes();
    const std::string face(bytes.begin(), bytes.end());
    // Takes the entries as raw JSON, so a row can pass something that is not a proper face; an
    // empty string makes an empty list.
    auto list = [](const std::string& faces) {
        return R"({"type": "FontFallbacks", "fields": {"faces": [)" + faces + "]}}";
    };
    const std::string thaiFace = R"({"file": "Fonts/Thai.ttf"})";
    // In the row with the face listed twice the spellings differ, but "Fonts/./Thai.ttf" leads to
    // the same file as "Fonts/Thai.ttf". The problem is put on the later entry, 1, and names the
    // earlier one, 0.
    const struct Row {
        const char* name;
        std::string faces;
        const char* says;  // empty: no problem
    } rows[] = {
        {"TheListNamesAFaceWithTheScript", thaiFace, ""},
        {"TheListLacksIt", "",
         "Thai (36) shows \"\xE0\xB8\x81\" (U+0E01), \"\xE0\xB9\x88\" (U+0E48), \"\xE0\xB8\xB2\" (U+0E32), which no face "
         "has: tried DejaVuSans.ttf; if a shipped face covers the script, build once (the build re-cuts content/Fonts to "
         "the texts) and commit content/Fonts; if none does, add a face that has them to content/Fonts/Fallbacks.json"},
        {"AFaceThatIsNotThere", R"({"file": "Fonts/Loma.ttf", "source": "/nowhere/Loma.ttf"})",
         "Fonts/Fallbacks.json: /fields/faces/0/file: fallback face \"Fonts/Loma.ttf\" is not in the content folder; "
         "the build cuts it from /nowhere/Loma.ttf"},
        {"AFaceThatIsNotAFont", R"({"file": "Localization/English.xml"})",
         "Fonts/Fallbacks.json: /fields/faces/0/file: fallback face \"Localization/English.xml\": not a font"},
        {"AFaceListedTwice", thaiFace + R"(, {"file": "Fonts/./Thai.ttf"})",
         "Fonts/Fallbacks.json: /fields/faces/1/file: \"Fonts/./Thai.ttf\" is listed already (entry 0)"},
        {"AFaceOutsideTheContent", R"({"file": "../Thai.ttf"})",
         "Fonts/Fallbacks.json: /fields/faces/0/file: font file \"../Thai.ttf\" leaves the content folder"},
        {"AnEntryThatIsNotAFace", R"("Fonts/Thai.ttf")", "Fonts/Fallbacks.json: /fields/faces/0: expected a face"},
        {"AnEntryWithoutItsFile", R"({"source": "/usr/share/fonts/x.ttf"})",
         "Fonts/Fallbacks.json: /fields/faces/0/file: a face needs its file"},
    };
    for (const Row& r : rows) {
        TextFolder f({{"English.xml", language(10, "Play")}, {"Thai.xml", language(36, thai)}});
        // The face lies in the folder in each row, even where the list does not name it, so the
        // file being there is not enough to make it a fallback.
        f.c.writeRaw("Fonts/Thai.ttf", face);
        f.c.write("Fonts/Fallbacks", list(r.faces));
        const auto problems = f.problems();
        std::string all;
        for (auto& p : problems) all += p + "\n";
        if (!*r.says) {
            EXPECT_EQ(all, "") << r.name;
            // The engine inside problems() is already gone, so a new one is opened on the folder
            // before the default faces are asked for.
            engine::Engine eng(engine::EngineOptions{f.c.dir()});
            const engine::text::Layout l = engine::text::layOut(thai, engine::FontSet::defaults(), {});
            // One glyph for each of the three characters, the tone mark included. The loop then
            // checks that none of them came from another face.
            ASSERT_EQ(l.glyphs.size(), 3u) << r.name;
            for (const auto& g : l.glyphs) {
                ASSERT_TRUE(g.face) << r.name;
                EXPECT_EQ(g.face->name(), "Thai.ttf") << r.name;
            }
            EXPECT_TRUE(l.missing.empty()) << r.name;
            continue;
        }
        // A list that cannot be used must stay the only problem: the Thai characters left without
        // a face are not reported on top of it.
        EXPECT_EQ(problems.size(), 1u) << r.name << ":\n" << all;
        EXPECT_THAT(all, HasSubstr(r.says)) << r.name;
    }

    // A list anywhere else is never read: a warning says where the game looks.
    TextFolder f({{"English.xml", language(10, "Play")}});
    f.c.write("Localization/Fallbacks", list(""));
    engine::Engine eng(engine::EngineOptions{f.c.dir()});
    const auto report = game::validateContent(f.c.dir());
    EXPECT_THAT(report.problems, ::testing::IsEmpty());
    // ElementsAre with one matcher also demands that there is exactly one warning.
    EXPECT_THAT(report.warnings, ::testing::ElementsAre(HasSubstr(
                                     "Localization/Fallbacks.json: the game reads its fallback faces from " + f.c.dir() +
                                     "/Fonts/Fallbacks.json only; this list is not used")));
}

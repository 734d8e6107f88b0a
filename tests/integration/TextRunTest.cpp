// The shipped screens in every shipped language through the real binary: the dump shows which face
// draws each text, that no character is missing, and the sizes auto-sizing chose.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tests/support/RunProgram.h"
#include "tests/support/TempContent.h"

namespace {

using Json = nlohmann::json;
const std::string kGame = TEST_BIN_DIR "/game";
const std::string kContent = std::string(TEST_CONTENT_DIR) + "/../../content";

// The language number goes into both file names, so runs sharing one folder never read each
// other's settings or dump: 28 writes dump-28.json. A missing or broken dump comes back as a
// discarded value, for the caller to catch with is_object().
Json runIn(const TempContent& tmp, const std::string& language) {
    const std::string dump = tmp.file("dump-" + language + ".json");
    const ProgramResult r = runProgram(kGame, {"--headless", "--quiet", "--content", kContent, "--prefs",
                                               tmp.file("prefs-" + language + ".sqlite"), "--seconds", "0.5",
                                               "--language", language, "--dump", dump});
    EXPECT_TRUE(r.exited && r.exitCode == 0) << r.err;
    std::ifstream in(dump);
    std::stringstream s;
    s << in.rdbuf();
    return Json::parse(s.str(), nullptr, false);
}

// Entries that are hidden are passed over, so a match is a text on an active object. The result
// refers into `dump`, which has to outlive it.
const Json& textWithKey(const Json& dump, const std::string& key) {
    for (const Json& t : dump["subsystems"]["ui"]["texts"])
        if (t.value("key", "") == key && t.value("activeInHierarchy", false)) return t;
    ADD_FAILURE() << "no shown text with key " << key;
    static const Json none = Json::object();
    return none;
}

}  // namespace

TEST(TextRun, EveryShippedLanguageDrawsItsStartScreenWithNoMissingCharacter) {
    TempContent tmp;
    struct Case {
        std::string language, title, face;
        bool rightToLeft;
    } cases[] = {
        {"10", "Level 1", "DejaVuSans.ttf", false},
        {"28", "N\xC3\xADvel 1", "DejaVuSans.ttf", false},
        {"34", "Nivel 1", "DejaVuSans.ttf", false},
        {"1", "\xD8\xA7\xD9\x84\xD9\x85\xD8\xB3\xD8\xAA\xD9\x88\xD9\x89 1", "DejaVuSans.ttf", true},
        {"22", "\xE3\x83\xAC\xE3\x83\x99\xE3\x83\xAB 1", "DroidSansFallback.ttf", false},
    };
    // The Arabic row is the one expected to run right to left, and the Japanese row the one
    // expected to need the fallback face. A fatal check in here ends the whole test, leaving later
    // languages unchecked.
    for (const Case& k : cases) {
        const Json dump = runIn(tmp, k.language);
        ASSERT_TRUE(dump.is_object()) << k.language;
        const Json& title = textWithKey(dump, "LevelTitle");
        EXPECT_EQ(title["text"], k.title) << k.language;
        const Json& play = textWithKey(dump, "TapToPlay");
        ASSERT_FALSE(play["runs"].empty()) << k.language;
        EXPECT_EQ(play["runs"][0]["face"], k.face) << k.language;
        // An absent "rtl" entry counts as left to right.
        EXPECT_EQ(play["runs"][0].value("rtl", false), k.rightToLeft) << k.language;
        // Goes over hidden texts as well, so a character missing on a screen not yet shown also
        // fails.
        for (const Json& t : dump["subsystems"]["ui"]["texts"])
            EXPECT_FALSE(t.contains("missing")) << k.language << ": " << t.dump();
        // The vibration title is auto-sized: it fits its 300-unit rectangle in every language, at
        // no more than its maximum.
        const Json& vibration = textWithKey(dump, "Vibration");
        // Checked first because the dump is const, and indexing a const object needs the key to be
        // there.
        ASSERT_TRUE(vibration.contains("fontSize")) << vibration.dump();
        EXPECT_LE(vibration["fontSize"].get<double>(), 44) << k.language;
        EXPECT_GE(vibration["fontSize"].get<double>(), 18) << k.language;
    }
}

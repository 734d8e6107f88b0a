/*
 * Pins down the generator that turns a list of screens into C++ text: Active/Deactive method pairs
 * and the members of the CanvasItem enum. The first tests run CanvasManager's text operations on
 * in-memory strings through the probe, and one compares the committed header with the committed
 * content. The GenerateScreensTool fixture then runs game::generateScreens on a temporary content
 * folder, where the manager asset has to be written before the tool is called. There the return
 * code, the report and the bytes left in the header are checked together.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Error.h"
#include "engine/runtime/Engine.h"
#include "game/GameModule.h"
#include "game/editor/ScreenGenerator.h"
#include "game/loader/Storage.h"
#include "game/ui/CanvasManager.h"
#include "tests/support/TempContent.h"

namespace game {
// The generator's text operations are private to the manager.
struct CanvasManagerProbe {
    static std::string methods(const CanvasManager& m, const std::string& f) { return m._generateCanvasMethods(f); }
    static std::string enums(const CanvasManager& m, const std::string& f) { return m._generateCanvasEnums(f); }
    static std::string methodsCode(const CanvasManager& m) { return m._generateCanvasMethodsCode(); }
    static std::string enumsCode(const CanvasManager& m) { return m._generateCanvasEnumsCode(); }
};
}  // namespace game

using game::CanvasManager;
using game::CanvasManagerProbe;

namespace {

const std::string kSourceRoot = std::string(TEST_CONTENT_DIR) + "/../..";

// Reads in binary so that carriage returns and other bytes compare exactly as they are on disk. A
// file that can't be opened reads as an empty string.
std::string readAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    return buf.str();
}

// Builds a manager in memory, with no engine or asset, and sets just the screen names; duplicates
// and blanks go in as given.
std::unique_ptr<CanvasManager> manager(const std::vector<std::string>& names) {
    auto m = std::make_unique<CanvasManager>();
    for (auto& n : names) {
        game::CanvasScreen s;
        s.name = n;
        m->canvas.push_back(s);
    }
    return m;
}

// Spells out the expected text for one screen. The arguments differ when the name has a blank:
// pair("Level Won", "LevelWon") expects ActiveLevelWon() to pass CanvasItem::Level Won. The text
// opens and ends with a newline, so joined pairs have a blank line between them.
std::string pair(const std::string& name, const std::string& method) {
    return "\n    void Active" + method + "()\n    {\n        _activeCanvas(CanvasItem::" + name + ");\n    }\n\n" +
           "    void Deactive" + method + "()\n    {\n        _deactiveCanvas(CanvasItem::" + name + ");\n    }\n";
}

TEST(ScreenGenerator, WritesOnePairAndOneMemberPerScreenInListOrder) {
    auto m = manager({"StartLevel", "CompleteLevel", "FailedLevel", "PlayingLevel"});
    EXPECT_EQ(CanvasManagerProbe::methodsCode(*m), pair("StartLevel", "StartLevel") + pair("CompleteLevel", "CompleteLevel") +
                                                       pair("FailedLevel", "FailedLevel") +
                                                       pair("PlayingLevel", "PlayingLevel") + "\n");
    // Each member has a blank line before it and a comma after it, the last one included, so
    // adding a screen at the end leaves the earlier lines unchanged.
    EXPECT_EQ(CanvasManagerProbe::enumsCode(*m),
              "\nenum class CanvasItem\n{\n\n    StartLevel,\n\n    CompleteLevel,\n\n    FailedLevel,\n\n    PlayingLevel,\n};\n");
}

struct Case {
    const char* name;
    std::vector<std::string> screens;
    std::string methods, enums;
    // Names the row in test listings instead of dumping its bytes, which vary from run to run.
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class ScreenGeneratorCases : public ::testing::TestWithParam<Case> {};

TEST_P(ScreenGeneratorCases, ProduceTheRegionContents) {
    auto m = manager(GetParam().screens);
    EXPECT_EQ(CanvasManagerProbe::methodsCode(*m), GetParam().methods);
    EXPECT_EQ(CanvasManagerProbe::enumsCode(*m), GetParam().enums);
}

// Without screens the methods shrink to a lone newline, while the enum is still written with an
// empty body. For A, B, A the first A keeps its place and the second adds nothing. These text
// operations don't check names; generateScreens is where a name with a blank is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, ScreenGeneratorCases,
    ::testing::Values(Case{"Empty", {}, "\n", "\nenum class CanvasItem\n{\n};\n"},
                      Case{"DuplicateNamesOnce", {"A", "B", "A"}, pair("A", "A") + pair("B", "B") + "\n",
                           "\nenum class CanvasItem\n{\n\n    A,\n\n    B,\n};\n"},
                      Case{"BlankDroppedFromMethodNamesOnly", {"Level Won"}, pair("Level Won", "LevelWon") + "\n",
                           "\nenum class CanvasItem\n{\n\n    Level Won,\n};\n"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ScreenGenerator, ReplacesOnlyBetweenMarkerAndClosingMarker) {
    auto m = manager({"A"});
    const std::string before = "head \xC3\xA9\r\n  // #region Generated Methods trailing words\nold\n      // #endregion tail\r\n";
    const std::string after = CanvasManagerProbe::methods(*m, before);
    // Everything from the end of the marker name to the start of the closing marker is replaced,
    // so "trailing words", "old" and the closing marker's indent go, while " tail" and the text
    // before the region stay byte for byte.
    EXPECT_EQ(after, "head \xC3\xA9\r\n  // #region Generated Methods" + pair("A", "A") + "\n// #endregion tail\r\n");
    EXPECT_EQ(CanvasManagerProbe::methods(*m, after), after) << "regenerating an unchanged list changes nothing";

    const std::string two = "// #region Generated Enums\n// #endregion\nmid\n// #endregion\n";
    EXPECT_EQ(CanvasManagerProbe::enums(*m, two), "// #region Generated Enums\nenum class CanvasItem\n{\n\n    A,\n};\n"
                                                  "// #endregion\nmid\n// #endregion\n")
        << "only up to the first closing marker after the opening one";
}

TEST(ScreenGenerator, AMarkerWithoutClosingMarkerIsAnError) {
    auto m = manager({"A"});
    // The closing marker here stands before the opening one, so it doesn't count: only a marker
    // after the opening can end the region.
    EXPECT_THROW(CanvasManagerProbe::methods(*m, "// #endregion\n// #region Generated Methods\nx\n"), engine::Error);
    EXPECT_THROW(CanvasManagerProbe::enums(*m, "no markers at all"), engine::Error);
}

// The source the game compiles is exactly what the committed screen list generates.
TEST(ScreenGenerator, TheCommittedSourceIsWhatTheCommittedAssetGenerates) {
    game::registerGameModule();
    const std::string source = kSourceRoot + "/game/ui/CanvasManager.h";
    // The engine isn't booted; its asset loader alone is enough to read the registry and the
    // manager listed in it.
    engine::Engine eng(engine::EngineOptions{kSourceRoot + "/content"});
    auto* storage = eng.assets().load<game::Storage>("Resources/SatchelStorage");
    CanvasManager* m = nullptr;
    for (auto& a : storage->_assets)
        if (!m) m = dynamic_cast<CanvasManager*>(a.get());
    ASSERT_NE(m, nullptr);
    const std::string text = readAll(source);
    EXPECT_EQ(m->GenerateFile(text), text) << "run: build/bin/game-tools generate-screens";
}

class GenerateScreensTool : public ::testing::Test {
protected:
    // Sets up a header with three empty regions and a registry whose one entry is "M". That asset
    // isn't written here, so a test must call screens() before generateScreens().
    void SetUp() override {
        game::registerGameModule();
        source = content.file("CanvasManager.h");
        content.writeRaw("CanvasManager.h", "x\n// #region Generated Methods\n// #endregion\n// #region Generated Enums\n"
                                            "// #endregion\n// #region Generated Bindings\n// #endregion\n");
        content.write("Resources/SatchelStorage", R"({"type": "Storage", "fields": {"_assets": [{"asset": "M"}]}})");
    }
    // The list is pasted into the JSON array as it is, so quotes inside a name have to arrive
    // already escaped.
    void screens(const std::string& list) {
        content.write("M", R"({"type": "CanvasManager", "fields": {"canvas": [)" + list + "]}}");
    }
    TempContent content;
    std::string source;
};

TEST_F(GenerateScreensTool, RewritesTheSourceFromTheRegistrysManager) {
    screens(R"({"name": "Intro", "layer": 0})");
    std::string report;
    EXPECT_EQ(game::generateScreens(content.dir(), source, report), 0) << report;
    const std::string text = readAll(source);
    EXPECT_NE(text.find("void ActiveIntro()"), std::string::npos);
    EXPECT_NE(text.find("b.method(\"DeactiveIntro\", &CanvasManager::DeactiveIntro);"), std::string::npos);
    EXPECT_EQ(game::generateScreens(content.dir(), source, report), 0);
    EXPECT_NE(report.find("up to date"), std::string::npos) << report;
}

TEST_F(GenerateScreensTool, RefusesANameThatIsNotACppIdentifierAndLeavesTheFileAlone) {
    for (const char* bad : {"Level Won", "2Player", "class", "Menu;system(\\\"x\\\")", ""}) {
        // The valid "Ok" at index 0 moves the bad name to index 1, which is the index the reported
        // path must show. The doubled escapes in "Menu;system" leave a backslash before each
        // quote, so the JSON still parses and the name itself is what gets refused.
        screens(R"({"name": "Ok", "layer": 0}, {"name": ")" + std::string(bad) + R"(", "layer": 1})");
        const std::string before = readAll(source);
        std::string report;
        EXPECT_EQ(game::generateScreens(content.dir(), source, report), 1) << bad;
        EXPECT_NE(report.find("/fields/canvas/1/name"), std::string::npos) << report;
        EXPECT_NE(report.find("is not a C++ identifier"), std::string::npos) << report;
        EXPECT_EQ(readAll(source), before) << bad;
    }
}

TEST_F(GenerateScreensTool, ASourceWithoutClosingMarkerIsReportedAndLeftAlone) {
    screens(R"({"name": "Intro", "layer": 0})");
    content.writeRaw("CanvasManager.h", "// #region Generated Methods\n");
    std::string report;
    EXPECT_EQ(game::generateScreens(content.dir(), source, report), 1);
    EXPECT_NE(report.find("has no \"// #endregion\" after it"), std::string::npos) << report;
    EXPECT_EQ(readAll(source), "// #region Generated Methods\n");
}

// A region that runs into the next one (its end marker gone) is refused by name and line, and the
// file is never written: taking the next region's end marker would cut the classes between them.
TEST_F(GenerateScreensTool, ARegionWithoutItsOwnEndMarkerIsRefusedByNameAndLineAndNothingIsWritten) {
    screens(R"({"name": "Intro", "layer": 0})");
    const std::string real = readAll(kSourceRoot + "/game/ui/CanvasManager.h");
    struct Broken {
        const char* region;
        const char* says;
    } cases[] = {{"// #region Generated Enums", "the region \"Generated Enums\" (line "},
                 {"// #region Generated Methods", "the region \"Generated Methods\" (line "},
                 {"// #region Generated Bindings", "the region \"Generated Bindings\" (line "}};
    for (const Broken& c : cases) {
        std::string cut = real;
        const std::size_t at = cut.find(c.region);
        ASSERT_NE(at, std::string::npos) << c.region;
        // The first end marker after the region's opening is its own; erasing just that text
        // leaves the other regions' markers in place.
        const std::size_t end = cut.find("// #endregion", at);
        cut.erase(end, std::string("// #endregion").size());
        content.writeRaw("CanvasManager.h", cut);
        std::string report;
        EXPECT_EQ(game::generateScreens(content.dir(), source, report), 1) << c.region;
        // The expected text stops at "(line " because the number itself moves whenever the header
        // is edited.
        EXPECT_NE(report.find(c.says), std::string::npos) << report;
        EXPECT_EQ(readAll(source), cut) << c.region << ": the file must be left as it was";
    }
}

TEST(CppIdentifiers, AcceptPlainNamesOnly) {
    for (const char* ok : {"StartLevel", "_x", "a1"}) EXPECT_TRUE(game::isCppIdentifier(ok)) << ok;
    // A reserved word such as int is refused although its letters are valid, and so are accented
    // letters, here given as UTF-8 bytes.
    for (const char* no : {"", "1a", "a b", "a-b", "int", "\xC3\xA9t\xC3\xA9"}) EXPECT_FALSE(game::isCppIdentifier(no)) << no;
}

}  // namespace

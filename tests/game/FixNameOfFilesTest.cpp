#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "game/editor/FixNameOfFiles.h"
#include "tests/support/TempContent.h"

using game::FixNameOfFiles;
namespace fs = std::filesystem;

namespace {
std::set<std::string> filesUnder(const fs::path& dir) {
    std::set<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (!e.is_directory()) out.insert(fs::relative(e.path(), dir).generic_string());
    return out;
}
}  // namespace

TEST(FixNameOfFiles, PascalCaseFollowsTheNamingRules) {
    const std::pair<const char*, const char*> cases[] = {
        {"stone wall 01", "StoneWall01"}, {"LOGO", "Logo"},        {"HTMLParser", "HtmlParser"},
        {"stone_wall", "Stone_wall"},     {"brick9wall", "Brick9Wall"}, {"old-wood (2)", "Oldwood2"},
        {"  two  spaces ", "TwoSpaces"},  {"ABC123", "Abc123"},     {"", ""},
    };
    for (auto& [in, out] : cases) EXPECT_EQ(FixNameOfFiles::_toPascalCase(in), out) << in;
}

TEST(FixNameOfFiles, RenamesMaterialsTexturesAndSidecarsWithOneLogLineEach) {
    TempContent root;
    for (const char* f : {"Materials/stone wall 01.mat", "Materials/stone wall 01.mat.meta", "Materials/Sub/LOGO.png",
                          "Materials/Sub/LOGO.png.meta", "Materials/HTMLParser.png", "Materials/M_keep me.mat",
                          "Materials/T_keep me.png", "Materials/stone_wall.mat", "Materials/notes.txt"})
        root.writeRaw(f, "x");
    engine::LogCapture log;
    FixNameOfFiles::run(root.dir());
    EXPECT_EQ(filesUnder(root.file("Materials")),
              (std::set<std::string>{"M_StoneWall01.mat", "M_StoneWall01.mat.meta", "Sub/T_Logo.png", "Sub/T_Logo.png.meta",
                                     "T_HtmlParser.png", "M_keep me.mat", "T_keep me.png", "M_Stone_wall.mat", "notes.txt"}));
    std::vector<std::string> lines;
    for (auto& l : log.lines()) lines.push_back(l.message);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "<color=cyan>Renaming stone wall 01.mat to M_StoneWall01.mat</color>",
                         "<color=cyan>Renaming stone_wall.mat to M_Stone_wall.mat</color>",
                         "<color=cyan>Renaming stone wall 01.mat.meta to M_StoneWall01.mat.meta</color>",
                         "<color=cyan>Renaming HTMLParser.png to T_HtmlParser.png</color>",
                         "<color=cyan>Renaming LOGO.png to T_Logo.png</color>",
                         "<color=cyan>Renaming LOGO.png.meta to T_Logo.png.meta</color>"}));
}

TEST(FixNameOfFiles, AClashStopsWithAClearErrorAndEarlierRenamesStay) {
    TempContent root;
    for (const char* f : {"Materials/a wall.mat", "Materials/b wall.mat", "Materials/M_BWall.mat", "Materials/c wall.mat"})
        root.writeRaw(f, f);
    try {
        FixNameOfFiles::run(root.dir());
        FAIL() << "no error";
    } catch (const engine::Error& e) {
        EXPECT_NE(std::string(e.what()).find("b wall.mat: cannot rename to M_BWall.mat: a file of that name already exists"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(filesUnder(root.file("Materials")),
              (std::set<std::string>{"M_AWall.mat", "b wall.mat", "M_BWall.mat", "c wall.mat"}));
    std::ifstream kept(root.file("Materials/M_BWall.mat"));
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "Materials/M_BWall.mat");  // never overwritten
}

TEST(FixNameOfFiles, EntriesThatResolveOutsideTheFolderAreRefusedAndReported) {
    TempContent root, elsewhere;
    elsewhere.writeRaw("secret.mat", "s");
    elsewhere.writeRaw("Deep/inner.mat", "i");
    root.writeRaw("Materials/ok.mat", "o");
    fs::create_symlink(elsewhere.file("secret.mat"), root.file("Materials/link.mat"));
    fs::create_directory_symlink(elsewhere.file("Deep"), root.file("Materials/Deep"));
    engine::LogCapture log;
    FixNameOfFiles::run(root.dir());
    EXPECT_TRUE(fs::is_symlink(root.file("Materials/link.mat")));
    EXPECT_TRUE(fs::exists(root.file("Materials/M_Ok.mat")));
    EXPECT_TRUE(fs::exists(elsewhere.file("secret.mat")));
    EXPECT_TRUE(fs::exists(elsewhere.file("Deep/inner.mat")));
    EXPECT_TRUE(log.contains("Refusing to rename")) << log.lines().size();
    EXPECT_TRUE(log.contains("link.mat"));

    TempContent missing;
    EXPECT_THROW(FixNameOfFiles::run(missing.dir()), engine::Error);
}

/*
 * Tries the asset renamer on temporary folders. The name conversion is checked by itself; the
 * other tests run the whole tool on a root that holds a Materials folder and compare the file
 * names before and after, the log and the returned refusals. Materials get the prefix M_ and
 * textures T_, and a ".meta" sidecar moves with its file. A run either renames everything it
 * should or, if any rename is refused, nothing.
 */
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
// Lists files by path relative to the folder, with forward slashes on every system. A set makes
// the result independent of the order in which the directory is read.
std::set<std::string> filesUnder(const fs::path& dir) {
    std::set<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (!e.is_directory()) out.insert(fs::relative(e.path(), dir).generic_string());
    return out;
}
}  // namespace

TEST(FixNameOfFiles, PascalCaseFollowsTheNamingRules) {
    // A space starts a new word and is dropped, and a letter after a digit is raised as well
    // ("brick9wall"). Other punctuation is dropped without starting a word, so "old-wood" gives
    // "Oldwood", while an underscore stays and the letter after it keeps its case. A run of
    // capitals is lowered after its first letter, except for one that begins the next word:
    // "HTMLParser" becomes "HtmlParser".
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
    // Names that already carry the prefix are left alone, spaces and all, and so is a file that is
    // neither material nor texture.
    EXPECT_EQ(filesUnder(root.file("Materials")),
              (std::set<std::string>{"M_StoneWall01.mat", "M_StoneWall01.mat.meta", "Sub/T_Logo.png", "Sub/T_Logo.png.meta",
                                     "T_HtmlParser.png", "M_keep me.mat", "T_keep me.png", "M_Stone_wall.mat", "notes.txt"}));
    // The order of the lines is checked too: materials before textures, the folder's own files
    // before those in Sub, and each sidecar right after its file. The messages give bare file
    // names without the folder.
    std::vector<std::string> lines;
    for (auto& l : log.lines()) lines.push_back(l.message);
    // A file and its sidecar are renamed together, one line each.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "<color=cyan>Renaming stone wall 01.mat to M_StoneWall01.mat</color>",
                         "<color=cyan>Renaming stone wall 01.mat.meta to M_StoneWall01.mat.meta</color>",
                         "<color=cyan>Renaming stone_wall.mat to M_Stone_wall.mat</color>",
                         "<color=cyan>Renaming HTMLParser.png to T_HtmlParser.png</color>",
                         "<color=cyan>Renaming LOGO.png to T_Logo.png</color>",
                         "<color=cyan>Renaming LOGO.png.meta to T_Logo.png.meta</color>"}));
}

// All or nothing: any rename that would fail refuses the whole run, every reason listed, and
// leaves every file (sidecars included) as it was.
TEST(FixNameOfFiles, AnyRenameThatWouldFailRefusesTheWholeRunListingEveryReason) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        // Parts of messages that must appear; a run may report more than these.
        std::vector<std::string> reasons;
    };
    // In the first row "a wall.mat" and "c wall.mat" could be renamed but must stay because the
    // one between them clashes. The second row needs a file system that tells upper from lower
    // case, or Foo.mat and foo.mat would be one file. In the third the texture's own new name is
    // free and only its sidecar's is taken.
    const Case cases[] = {
        {"ClashWithAnExistingFile",
         {"a wall.mat", "b wall.mat", "M_BWall.mat", "c wall.mat"},
         {"b wall.mat to M_BWall.mat: a file of that name already exists"}},
        {"TwoFilesToOneName",
         {"Foo.mat", "Foo.mat.meta", "foo.mat", "bar.mat"},
         {"foo.mat to M_Foo.mat"}},
        {"SidecarClashes", {"x.png", "x.png.meta", "T_X.png.meta"}, {"x.png.meta to T_X.png.meta: a file of that name"}},
    };
    for (const Case& c : cases) {
        TempContent root;
        std::set<std::string> before;
        for (const auto& f : c.files) {
            root.writeRaw("Materials/" + f, f);
            before.insert(f);
        }
        engine::LogCapture log;
        const auto refusals = FixNameOfFiles::run(root.dir());
        std::string all;
        // Joined into one text so that a reason may be found in any position.
        for (auto& r : refusals) all += r + "\n";
        EXPECT_FALSE(refusals.empty()) << c.name;
        for (const auto& reason : c.reasons) EXPECT_NE(all.find(reason), std::string::npos) << c.name << ": " << all;
        EXPECT_EQ(filesUnder(root.file("Materials")), before) << c.name << ": nothing may be renamed";
        EXPECT_TRUE(log.contains("Nothing was renamed")) << c.name;
    }
    // The existing file is never overwritten.
    TempContent root;
    root.writeRaw("Materials/b wall.mat", "b");
    // The other content in this file shows whether it was overwritten, which a comparison of names
    // alone could miss.
    root.writeRaw("Materials/M_BWall.mat", "kept");
    (void)FixNameOfFiles::run(root.dir());
    std::ifstream kept(root.file("Materials/M_BWall.mat"));
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "kept");
}

TEST(FixNameOfFiles, AnEntryThatResolvesOutsideTheFolderRefusesTheRunSidecarIncluded) {
    TempContent root, elsewhere;
    elsewhere.writeRaw("secret.mat", "s");
    elsewhere.writeRaw("Deep/inner.mat", "i");
    root.writeRaw("Materials/ok.mat", "o");
    root.writeRaw("Materials/wood.mat.meta", "m");
    // The material is a link to a file outside the root, but its sidecar is a real file inside, so
    // the sidecar could be moved by itself if the two were not treated as one.
    fs::create_symlink(elsewhere.file("secret.mat"), root.file("Materials/wood.mat"));
    fs::create_directory_symlink(elsewhere.file("Deep"), root.file("Materials/Deep"));
    engine::LogCapture log;
    const auto refusals = FixNameOfFiles::run(root.dir());
    // Only the linked file is refused; the linked folder adds no entry of its own.
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_NE(refusals[0].find("Refusing to rename"), std::string::npos) << refusals[0];
    EXPECT_NE(refusals[0].find("wood.mat"), std::string::npos) << refusals[0];
    // Looks at the link itself, whereas exists would follow it to the target.
    EXPECT_TRUE(fs::is_symlink(root.file("Materials/wood.mat")));
    EXPECT_TRUE(fs::exists(root.file("Materials/wood.mat.meta"))) << "the sidecar stays with its file";
    // This file would otherwise become M_Ok.mat.
    EXPECT_TRUE(fs::exists(root.file("Materials/ok.mat"))) << "all or nothing";
    EXPECT_TRUE(fs::exists(elsewhere.file("secret.mat")));
    EXPECT_TRUE(fs::exists(elsewhere.file("Deep/inner.mat")));

    TempContent missing;
    // A root without a Materials folder is an error that throws, not a refusal in the returned
    // list.
    EXPECT_THROW((void)FixNameOfFiles::run(missing.dir()), engine::Error);
    try {
        (void)FixNameOfFiles::run(missing.file("GameAssets"));
        ADD_FAILURE() << "a missing root was accepted";
    } catch (const engine::Error& e) {
        EXPECT_NE(std::string(e.what()).find("GameAssets: no such folder"), std::string::npos) << e.what();
    }
}

// game-tools as a designer runs it: exit status and what it prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <fnmatch.h>
#include <nlohmann/json.hpp>

#include "tests/support/FullDisk.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempContent.h"

namespace {
// Runs the built game-tools binary as a child process and judges each subcommand by its exit code,
// by text found in its two output streams and by the files it leaves behind. Tests that need input
// of their own shape it in a TempContent folder, while those about the real game read the shipped
// content or edit a copy of it. The tests share just these two paths and the pattern matcher
// further down, so they can run in any order. Expected messages are matched as fragments or line
// beginnings, so a reworded message in the tool has to be changed here too.
const std::string kTools = TEST_BIN_DIR "/game-tools";
const std::string kContent = std::string(TEST_CONTENT_DIR) + "/../../content";
}  // namespace

TEST(ToolsRun, CheckPassesTheGameAndFailsAFolderWithFaultsListingEach) {
    const auto good = runProgram(kTools, {"check", "--content", kContent});
    EXPECT_EQ(good.exitCode, 0) << good.err;
    // The leading comma and space are part of the match: without them "10 problems" would pass as
    // "0 problems".
    EXPECT_NE(good.out.find(", 0 problems"), std::string::npos) << good.out;

    // Exactly two faults are written, a clip naming a file that is not in the folder and an
    // intensity of 2, so the summary must count 2. The project and scene files keep the rest of
    // the folder complete. Names given to write() have no extension, yet the messages name
    // Sounds/A.json and Haptics/B.json.
    TempContent bad;
    bad.write("Project", R"({"productName": "T", "scenes": ["Main"]})");
    bad.write("Scenes/Main", R"({"objects": []})");
    bad.write("Sounds/A", R"({"type": "AudioClipScriptable", "fields": {"clip": "Sounds/None.wav"}})");
    bad.write("Haptics/B", R"({"type": "HapticClip", "fields": {"points": [{"time": 0, "intensity": 2, "sharpness": 0}]}})");
    const auto r = runProgram(kTools, {"check", "--content", bad.dir()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Sounds/A.json: /fields/clip"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Haptics/B.json: /fields/points/0/intensity: out of range"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find(", 2 problems"), std::string::npos) << r.out;
}

TEST(ToolsRun, RenameAssetsWritesOneLineForEachRenameAndFailsOnAMissingFolder) {
    TempContent root;
    // writeRaw takes the file name as it stands, spaces and extension included. The .meta file
    // must follow its asset under the same new name, so both are written and both renames are
    // expected.
    root.writeRaw("GameAssets/Materials/stone wall 01.mat", "m");
    root.writeRaw("GameAssets/Materials/stone wall 01.mat.meta", "s");
    const auto r = runProgram(kTools, {"rename-assets", "--content", root.dir()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The rename lines are looked for on stderr even though the run succeeds.
    EXPECT_NE(r.err.find("Renaming stone wall 01.mat to M_StoneWall01.mat"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Renaming stone wall 01.mat.meta to M_StoneWall01.mat.meta"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::exists(root.file("GameAssets/Materials/M_StoneWall01.mat.meta")));

    const auto missing = runProgram(kTools, {"rename-assets", "--root", root.file("Nowhere")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("Nowhere"), std::string::npos) << missing.err;
}

// Five faults planted in two files of a copy of the shipped content: check names all five, each
// once; whatever else it prints is a file leaning on one of the two.
TEST(ToolsRun, CheckReportsEveryPlantedFaultOnce) {
    TempContent copy;
    // The entries of the content folder land directly in copy.dir(), so paths such as
    // AppConfig.json are relative to the copy's root.
    std::filesystem::copy(kContent, copy.dir(), std::filesystem::copy_options::recursive);
    // Replaces the first occurrence of `from` and writes the file back. Each call reads the file
    // afresh, so several faults in one file add up. The ASSERT leaves only this lambda, not the
    // test, when the shipped text no longer holds `from`.
    auto plant = [&](const std::string& file, const std::string& from, const std::string& to) {
        std::ifstream in(copy.file(file), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << file << ": " << from;
        text.replace(at, from.size(), to);
        copy.writeRaw(file, text);
    };
    plant("Screens/Panels/FailedLevel.json", R"({"type": "Canvas", "fields": {"sortOrder": 1}})",
          R"({"type": "Canvas", "fields": {"sortOrder": "front"}})");
    plant("Screens/Panels/FailedLevel.json", R"({"type": "TweenOnEnable"})", R"({"type": "TweenOnEnabled"})");
    // The real cornerRadius stays in place and the misspelt field is added beside it, so this edit
    // yields one unknown field and not a missing one as well.
    plant("Screens/Panels/FailedLevel.json", R"("cornerRadius": 48,)", R"("cornerRadius": 48, "cornerRadios": 4,)");
    plant("AppConfig.json", R"("DebugLevel": 1,)", R"("DebugLevel": "one",)");
    plant("AppConfig.json", R"("logType": 7)", R"("logType": 7, "logTypes": 7)");
    const auto r = runProgram(kTools, {"check", "--content", copy.dir()});
    EXPECT_EQ(r.exitCode, 1);
    const std::string failed = copy.dir() + "/Screens/Panels/FailedLevel.json: ", config = copy.dir() + "/AppConfig.json: ";
    // These are line beginnings: file, then the JSON pointer to the fault, with the message where
    // its wording matters. The indexes follow the object order in the shipped FailedLevel.json, so
    // moving objects or components there means updating them.
    const std::string planted[] = {failed + "/components/1/fields/sortOrder",
                                   failed + "/children/1/components/2/type: unknown type \"TweenOnEnabled\"",
                                   failed + "/children/1/children/0/components/1/fields/cornerRadios: unknown field",
                                   config + "/fields/DebugLevel", config + "/fields/logTypes: unknown field"};
    std::vector<std::string> lines;
    // Splits stderr into its non-empty lines. For "a\n\nb" it keeps "a" (0 to 1), skips the empty
    // line at 2 and keeps "b" (3 to 4). A last line without a newline ends at the text's size,
    // which puts `at` beyond it and stops the loop.
    for (std::size_t at = 0, next; at < r.err.size(); at = next + 1) {
        next = r.err.find('\n', at);
        if (next == std::string::npos) next = r.err.size();
        if (next > at) lines.push_back(r.err.substr(at, next - at));
    }
    // rfind(fault, 0) == 0 tests whether the line starts with the fault. A count of 0 means it was
    // missed, 2 that it was reported twice.
    for (const std::string& fault : planted)
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(fault, 0) == 0; }), 1)
            << fault << "\n" << r.err;
    for (const std::string& l : lines)
        EXPECT_TRUE(l.rfind(failed, 0) == 0 || l.rfind(config, 0) == 0 || l.find(": refers to a file that failed (") != std::string::npos)
            << l;
    // With each planted fault found once above, a total of five rules out any further complaint
    // about the two edited files.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
                  return l.rfind(failed, 0) == 0 || l.rfind(config, 0) == 0;
              }),
              5)
        << r.err;
}

// synth writes each sound whole into its folder or not at all: a name that is a path is refused
// naming the recipe file, and a write the disk refuses leaves no cut-off WAV.
TEST(ToolsRun, SynthWritesEachSoundWholeIntoItsFolderOrNotAtAll) {
    struct Case {
        const char* name;
        const char* sound;
        bool fullDisk;
        // A leading @recipes or @out stands for a path known only once the case has its temporary
        // folders.
        const char* message;  // after "error: "
    };
    const Case cases[] = {
        {"a name that leaves the folder", "../Escape", false, "@recipes: /sounds/../Escape: the sound's name \"../Escape\" is not a plain file name"},
        {"a name that is a path inside it", "Sub/Pop", false, "@recipes: /sounds/Sub/Pop: the sound's name \"Sub/Pop\" is not a plain file name"},
        {"a full disk", "Pop", true, "@out/Pop.wav: cannot write the sound: No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempContent work;
        FullDisk disk;
        // Without the right to mount, only the full-disk case is passed over; the two name cases
        // still run.
        if (c.fullDisk && !disk.mounted()) continue;
        const std::string out = c.fullDisk ? disk.file("out") : work.file("out");
        // The output folder is made while the disk still has room, so that writing the sound is
        // the step that fails.
        std::filesystem::create_directories(out);
        // Sub exists so that "Sub/Pop" would be a writable path: the refusal has to come from the
        // name, not from a missing folder.
        std::filesystem::create_directories(work.file("out/Sub"));
        // The recipe lies in the work folder even in the full-disk case, so the tool can still
        // read it. Its 2 seconds at rate 8000 are 16000 samples, far more than the filler leaves
        // room for.
        const std::string recipes = work.file("t.synth");
        work.writeRaw("t.synth", std::string(R"({"rate": 8000, "sounds": {")") + c.sound +
                                     R"(": {"seconds": 2, "layers": [{"wave": "sine"}]}}})");
        if (c.fullDisk) disk.fill();
        const auto r = runProgram(kTools, {"synth", "--recipes", recipes, "--out", out});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        std::string message = c.message;
        // Puts the real path in place of the 8 characters of "@recipes" or the 4 of "@out":
        // "@out/Pop.wav: ..." becomes the output folder followed by "/Pop.wav: ...".
        if (message.rfind("@recipes", 0) == 0) message.replace(0, 8, recipes);
        if (message.rfind("@out", 0) == 0) message.replace(0, 4, out);
        EXPECT_NE(r.err.find("error: " + message), std::string::npos) << r.err;
        std::vector<std::string> left;
        // The walk starts above the output folder, so a file written through "../Escape" would
        // show up as well. The list is sorted because directory order is unspecified, and compared
        // whole, so that any partial or temporary file fails the case.
        for (const auto& e : std::filesystem::recursive_directory_iterator(c.fullDisk ? disk.file("") : work.dir()))
            left.push_back(std::filesystem::relative(e.path(), c.fullDisk ? disk.file("") : work.dir()).string());
        std::sort(left.begin(), left.end());
        const std::vector<std::string> expected = c.fullDisk ? std::vector<std::string>{"filler", "out"}
                                                             : std::vector<std::string>{"out", "out/Sub", "t.synth"};
        EXPECT_EQ(left, expected);
    }
}

// A picture goes only where it is asked for: without --png, preview-level refuses before drawing,
// and a --png in a folder that does not exist is refused before the level is built.
TEST(ToolsRun, PreviewLevelWritesOnlyWhereItIsTold) {
    TempContent work;
    // A level.png may already lie in the working directory, so the test compares before and after
    // instead of demanding that there is none.
    const auto before = std::filesystem::exists("level.png");
    const auto untold = runProgram(kTools, {"preview-level", "2", "--content", kContent});
    // A missing option ends with 2, while an option whose value cannot be used ends with 1, as
    // below.
    EXPECT_EQ(untold.exitCode, 2);
    EXPECT_NE(untold.err.find("--png is required"), std::string::npos) << untold.err;
    EXPECT_EQ(std::filesystem::exists("level.png"), before) << "no picture in the folder the tool was started in";

    const auto nowhere =
        runProgram(kTools, {"preview-level", "2", "--content", kContent, "--png", work.file("missing/level.png")});
    EXPECT_EQ(nowhere.exitCode, 1);
    EXPECT_NE(nowhere.err.find(work.file("missing/level.png")), std::string::npos) << nowhere.err;
}

namespace {
// A VS Code file pattern as fnmatch reads it: "**/" may stand for no folder at all, and without
// FNM_PATHNAME a "*" crosses folders, so "/**/" becomes "/*".
bool matches(std::string pattern, const std::string& file) {
    for (std::size_t at; (at = pattern.find("/**/")) != std::string::npos;) pattern.replace(at, 4, "/*");
    return ::fnmatch(pattern.c_str(), file.c_str(), 0) == 0;
}
}  // namespace

// The workspace's editor settings give every content file the schema of its kind (an asset has a
// "type", a scene its "objects", anything else is a template), and `schema` writes each file they name.
TEST(ToolsRun, TheEditorSettingsMapEachContentFileToTheSchemaOfItsKind) {
    const std::string root = std::string(TEST_CONTENT_DIR) + "/../..";
    std::ifstream in(root + "/.vscode/settings.json");
    const auto settings = nlohmann::json::parse(in);
    TempContent out;
    const auto written = runProgram(kTools, {"schema", "--out", out.file("schemas")});
    ASSERT_EQ(written.exitCode, 0) << written.err;
    for (const auto& mapping : settings["json.schemas"]) {
        const std::string url = mapping["url"];
        // The prefix is 16 characters long, the number cut off below to get the file name.
        // Asserting it first also keeps substr from throwing on a shorter url.
        ASSERT_EQ(url.rfind("./build/schemas/", 0), 0u) << url << " is not where `schema` writes by default";
        EXPECT_TRUE(std::filesystem::exists(out.file("schemas/" + url.substr(16)))) << url;
    }
    int files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(kContent)) {
        if (e.path().extension() != ".json") continue;
        // The patterns are relative to the workspace, so the path gets its content/ folder back,
        // with forward slashes.
        const std::string file = "content/" + std::filesystem::relative(e.path(), kContent).generic_string();
        std::ifstream f(e.path());
        const auto doc = nlohmann::json::parse(f);
        std::vector<std::string> kinds;
        for (const auto& mapping : settings["json.schemas"]) {
            // A file belongs to a mapping when at least one plain pattern matches and no "!"
            // pattern does, whatever their order in the list.
            bool included = false, excluded = false;
            for (const std::string p : mapping["fileMatch"])
                (p[0] == '!' ? excluded : included) |= matches(p[0] == '!' ? p.substr(1) : p, file);
            if (included && !excluded) kinds.push_back(mapping["url"].get<std::string>());
        }
        if (file == "content/Project.json") {
            EXPECT_TRUE(kinds.empty()) << "the project file has no schema";
            continue;
        }
        // "type" is tested first, so a document holding both keys counts as an asset.
        const std::string kind = doc.contains("type") ? "asset" : doc.contains("objects") ? "scene" : "template";
        ASSERT_EQ(kinds.size(), 1u) << file;
        EXPECT_EQ(kinds[0], "./build/schemas/" + kind + ".schema.json") << file;
        ++files;
    }
    // Keeps the test from passing on a content folder in which the walk found nothing to check.
    EXPECT_GT(files, 0);
}

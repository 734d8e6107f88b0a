// game-tools as a designer runs it: exit status and what it prints.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/RunProgram.h"
#include "tests/support/TempContent.h"

namespace {
const std::string kTools = TEST_BIN_DIR "/game-tools";
const std::string kContent = std::string(TEST_CONTENT_DIR) + "/../../content";
}  // namespace

TEST(ToolsRun, CheckPassesTheGameAndFailsAFolderWithFaultsListingEach) {
    const auto good = runProgram(kTools, {"check", "--content", kContent});
    EXPECT_EQ(good.exitCode, 0) << good.err;
    EXPECT_NE(good.out.find(", 0 problems"), std::string::npos) << good.out;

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
    root.writeRaw("GameAssets/Materials/stone wall 01.mat", "m");
    root.writeRaw("GameAssets/Materials/stone wall 01.mat.meta", "s");
    const auto r = runProgram(kTools, {"rename-assets", "--content", root.dir()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("Renaming stone wall 01.mat to M_StoneWall01.mat"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Renaming stone wall 01.mat.meta to M_StoneWall01.mat.meta"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::exists(root.file("GameAssets/Materials/M_StoneWall01.mat.meta")));

    const auto missing = runProgram(kTools, {"rename-assets", "--root", root.file("Nowhere")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("Nowhere"), std::string::npos) << missing.err;
}

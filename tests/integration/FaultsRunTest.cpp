// Faults of the machine and of the files, met by the real binary: each stops the run (or not) with
// a message that names the file and the real reason, and leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/prefs/PrefStore.h"
#include "tests/support/FullDisk.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempContent.h"

namespace {
namespace fs = std::filesystem;
const std::string kGame = TEST_BIN_DIR "/game";
const std::string kContent = std::string(TEST_CONTENT_DIR) + "/../../content";
}  // namespace

TEST(Faults, ADiskFullAtStartUpSaysSoAndLeavesNoLitter) {
    FullDisk disk("128k");
    if (!disk.mounted()) GTEST_SKIP() << "no privilege to mount a small file system";
    const std::string store = disk.file("prefs.sqlite");
    engine::PrefStore::open(store)->setInt("User_Level", 4);  // an existing store, closed cleanly
    for (bool existing : {true, false}) {
        if (!existing) fs::remove(store);
        disk.fill();
        const auto r = runProgram(kGame, {"--headless", "--content", kContent, "--prefs", store, "--frames", "1"});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(store + ": cannot "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("the disk is full"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(store + "-shm")) << "existing store: " << existing;
        EXPECT_FALSE(fs::exists(store + "-wal")) << "existing store: " << existing;
        EXPECT_EQ(fs::exists(store), existing);
        disk.makeRoom();
    }
}

// The process leaves without freeing what it holds, so the store must have been closed before:
// its write-ahead log checkpointed and gone, what the run stored in the file itself.
TEST(Faults, ARunThatEndsLeavesItsStoreClosedWithWhatItStored) {
    TempContent dir;
    const std::string store = dir.file("prefs.sqlite");
    for (const char* how : {"first", "second"}) {
        const auto r = runProgram(kGame, {"--headless", "--quiet", "--content", kContent, "--prefs", store, "--frames", "1"});
        EXPECT_EQ(r.exitCode, 0) << how << " run: " << r.err;
        EXPECT_FALSE(fs::exists(store + "-wal")) << how << " run";
        EXPECT_FALSE(fs::exists(store + "-shm")) << how << " run";
        EXPECT_TRUE(engine::PrefStore::open(store)->hasKey("Ads_StartDate")) << how << " run";
    }
}

TEST(Faults, AFolderWhereAFileShouldBeIsSaidToBeOne) {
    TempContent dir;
    fs::copy(kContent, dir.file("content"), fs::copy_options::recursive);
    fs::create_directories(dir.file("input.json"));
    auto r = runProgram(kGame, {"--headless", "--content", dir.file("content"), "--prefs", dir.file("p.sqlite"), "--input",
                                dir.file("input.json"), "--frames", "1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(dir.file("input.json") + ": is a folder, not a file"), std::string::npos) << r.err;

    fs::remove(dir.file("content/Project.json"));
    fs::create_directories(dir.file("content/Project.json"));
    r = runProgram(kGame, {"--headless", "--content", dir.file("content"), "--prefs", dir.file("p.sqlite"), "--frames", "1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Project.json: is a folder, not a file"), std::string::npos) << r.err;
}

// A segment template is built when a level that uses it is: with a fault planted in one that only
// levels 3, 5, 7 and 9 use, level 1 plays, level 3 stops with the template's file and place (an
// error, not a crash), and the content check still names the fault and every level leaning on it.
TEST(Faults, ABadSegmentTemplateStopsTheLevelThatUsesItAndTheCheckFindsIt) {
    TempContent dir;
    const std::string content = dir.file("content");
    fs::copy(kContent, content, fs::copy_options::recursive);
    const std::string templ = content + "/Templates/Segments/Switch.json";
    std::ifstream in(templ, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto at = text.find(R"("mesh": "Box")");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 13, R"("mesh": "Cone")");
    dir.writeRaw("content/Templates/Segments/Switch.json", text);
    const std::string fault = templ + ": /children/0/components/0/fields/mesh: ";

    for (int level : {1, 3}) {
        const std::string store = dir.file("level" + std::to_string(level) + ".sqlite");
        engine::PrefStore::open(store)->setInt("User_Level", level);
        const auto r = runProgram(kGame, {"--headless", "--quiet", "--content", content, "--prefs", store, "--frames", "2"});
        ASSERT_TRUE(r.exited) << "level " << level << ": signal " << r.signal << "\n" << r.err;
        if (level == 1) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
        } else {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_NE(r.err.find("error: " + fault), std::string::npos) << r.err;
        }
    }

    const auto check = runProgram(kGame + "-tools", {"check", "--content", content});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_NE(check.err.find(fault), std::string::npos) << check.err;
    for (const char* level : {"Level03", "Level05", "Level07", "Level09"})
        EXPECT_NE(check.err.find(content + "/Resources/Levels/" + level + ".json: refers to a file that failed (" + templ + ")"),
                  std::string::npos)
            << level << "\n" << check.err;
    EXPECT_EQ(check.err.find("Level01.json"), std::string::npos) << check.err;
}

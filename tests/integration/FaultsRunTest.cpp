// Faults of the machine and of the files, met by the real binary: each stops the run (or not) with
// a message that names the file and the real reason, and leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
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

// The README's tool examples run as written: each line of its shell blocks that calls game-tools
// without placeholders is run from a folder laid out like the repository (a copy of content/), and
// must succeed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/support/TempContent.h"

namespace {
const std::string kRoot = std::string(TEST_CONTENT_DIR) + "/../..";

std::vector<std::string> toolExamples() {
    std::ifstream in(kRoot + "/README.md");
    std::vector<std::string> out;
    bool inShell = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("```", 0) == 0) {
            inShell = line == "```sh";
            continue;
        }
        if (!inShell || line.rfind("build/bin/game-tools ", 0) != 0 || line.find('[') != std::string::npos) continue;
        if (const auto hash = line.find(" #"); hash != std::string::npos) line.erase(hash);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out.push_back(line);
    }
    return out;
}
}  // namespace

TEST(Readme, EveryToolExampleRunsAsWritten) {
    const auto examples = toolExamples();
    ASSERT_GE(examples.size(), 5u) << "the README's tool examples were not found";
    TempContent repo;
    std::filesystem::copy(kRoot + "/content", repo.file("content"), std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(repo.file("build/bin"));
    std::filesystem::create_symlink(TEST_BIN_DIR "/game-tools", repo.file("build/bin/game-tools"));
    for (const std::string& example : examples) {
        const auto r = runProgram("/bin/sh", {"-c", "cd '" + repo.dir() + "' && " + example});
        EXPECT_EQ(r.exitCode, 0) << example << "\n" << r.err;
        EXPECT_FALSE(r.out.empty()) << example;
    }
}

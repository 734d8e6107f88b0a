// The autoplayer wins the ten shipped levels through the pointer alone, played by the real binary
// from a fresh store: each level's outcome is its own log line, and the stored level goes past 10.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/HeadlessGame.h"
#include "tests/support/TempContent.h"

namespace {

const std::string kContent = std::string(TEST_CONTENT_DIR) + "/../../content";

// level number -> "won" or "failed", from the autoplayer's lines in the dump's log.
std::map<int, std::string> outcomes(const HeadlessGame& g) {
    std::map<int, std::string> out;
    const std::regex line(R"(autoplay: level (\d+) (won|failed) with (\d+) shots)");
    for (const std::string& m : g.logWith("autoplay: level")) {
        std::smatch match;
        if (std::regex_search(m, match, line) && !out.count(std::stoi(match[1]))) out[std::stoi(match[1])] = match[2];
    }
    return out;
}

struct Step {
    const char* name;
    std::vector<std::string> flags;
};
// Listings name the row, not its bytes.
void PrintTo(const Step& step, std::ostream* os) { *os << step.name; }

}  // namespace

class Autoplay : public ::testing::TestWithParam<Step> {};

TEST_P(Autoplay, WinsEveryShippedLevelInTurn) {
    TempContent work;
    std::vector<std::string> flags = {"--autoplay", "--seconds", "120"};
    flags.insert(flags.end(), GetParam().flags.begin(), GetParam().flags.end());
    const auto g = HeadlessGame::run(kContent, work.dir(), flags);
    ASSERT_TRUE(g.ok()) << g.describe();

    const auto played = outcomes(g);
    for (int level = 1; level <= 10; ++level) {
        ASSERT_TRUE(played.count(level)) << "level " << level << " never ended";
        EXPECT_EQ(played.at(level), "won") << "level " << level;
    }
    EXPECT_GT(g.prefInt("User_Level"), 10);
    // Only the pointer played: the input path carried every press, and no timeline was given.
    EXPECT_GT(g.dump["subsystems"]["input"]["events"].get<int>(), 60);
    EXPECT_TRUE(g.logWith("firing blind").empty());
    EXPECT_TRUE(g.logWith("could not bring the aim").empty());
}

TEST(AutoplayRun, IsDeterministic) {
    TempContent a, b;
    const auto first = HeadlessGame::run(kContent, a.dir(), {"--autoplay", "--seconds", "20"});
    const auto second = HeadlessGame::run(kContent, b.dir(), {"--autoplay", "--seconds", "20"});
    ASSERT_TRUE(first.ok() && second.ok()) << first.describe() << second.describe();
    EXPECT_EQ(first.dump, second.dump);
}

// The runner's default frame step, one that matches the physics step, and a fast display whose
// frames fall between physics steps.
INSTANTIATE_TEST_SUITE_P(FrameSteps, Autoplay,
                         ::testing::Values(Step{"Default", {}}, Step{"PhysicsStep", {"--dt", "0.02"}},
                                           Step{"Fast", {"--dt", "0.008"}}),
                         [](const auto& step) { return std::string(step.param.name); });

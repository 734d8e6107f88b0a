/*
 * Runs the game-tools binary's preview command as a child process and checks the JSON it prints
 * against hand-worked layout numbers. One test parses standard output and looks rectangles up by
 * object path, first at the default screen size and then at half of it. The other asks for a
 * template that does not exist and expects exit status 1, with the file named on the error stream.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/RunProgram.h"

using Json = nlohmann::json;

namespace {
const std::string kTools = TEST_BIN_DIR "/game-tools";

// Hands back a null value when no rectangle has the path, which callers test with is_null() before
// reading its members.
Json rectAt(const Json& preview, const std::string& path) {
    for (const Json& r : preview["rects"])
        if (r["path"] == path) return r;
    return nullptr;
}
}  // namespace

TEST(PreviewCommand, LaysATemplateOutInEditModeAndPrintsEveryRectangle) {
    const ProgramResult r = runProgram(kTools, {"preview", "UiPreview/Toolbar", "--content", TEST_CONTENT_DIR});
    ASSERT_TRUE(r.exited && r.exitCode == 0) << r.err;
    const Json preview = Json::parse(r.out);
    EXPECT_EQ(preview["rects"].size(), 6u);
    // A row 300 wide with three children 50 wide, spaced between.
    const float expected[] = {0, 125, 250};
    const char* names[] = {"A", "B", "C"};
    // The children fill 150 of the 300 units, leaving two gaps of 75, so each child starts 125
    // after the one before.
    for (int i = 0; i < 3; ++i) {
        const Json c = rectAt(preview, std::string("/Toolbar/Row/") + names[i]);
        ASSERT_FALSE(c.is_null()) << names[i];
        EXPECT_FLOAT_EQ(c["anchoredPosition"][0].get<float>(), expected[i]) << names[i];
        EXPECT_EQ(c["anchorMin"], Json::array({0.0, 0.5})) << names[i];
        EXPECT_EQ(c["pivot"], Json::array({0.0, 0.5})) << names[i];
        EXPECT_EQ(c["driven"]["by"], "/Toolbar/Row:Row") << names[i];
        EXPECT_EQ(c["driven"]["properties"].size(), 8u) << names[i];
    }
    EXPECT_EQ(rectAt(preview, "/Toolbar/Row/B")["screenRect"], Json::array({515.0, 125.0, 50.0, 50.0}));
    const Json title = rectAt(preview, "/Toolbar/Title");
    EXPECT_GT(title["size"][0].get<float>(), 100) << "the fitter sized the title to its text";
    EXPECT_TRUE(title["driven"].is_null());

    // Halving both screen sides halves every number of B's rectangle: 515 becomes 257.5 and 50
    // becomes 25.
    const ProgramResult half =
        runProgram(kTools, {"preview", "UiPreview/Toolbar", "--content", TEST_CONTENT_DIR, "--screen", "540x960"});
    ASSERT_EQ(half.exitCode, 0) << half.err;
    EXPECT_EQ(rectAt(Json::parse(half.out), "/Toolbar/Row/B")["screenRect"],
              Json::array({257.5, 62.5, 25.0, 25.0}));
}

TEST(PreviewCommand, AMissingTemplateIsAnErrorNamingIt) {
    const ProgramResult r = runProgram(kTools, {"preview", "UiPreview/Missing", "--content", TEST_CONTENT_DIR});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("UiPreview/Missing.json"), std::string::npos) << r.err;
}

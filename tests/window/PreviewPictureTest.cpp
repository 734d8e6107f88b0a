// game-tools draws what it previews: a screen template in a language, and a level's overview.
#include <gtest/gtest.h>

#include <set>
#include <stb_image.h>

#include "tests/support/RunProgram.h"
#include "tests/support/TempContent.h"

namespace {

const std::string kTools = std::string(TEST_BIN_DIR) + "/game-tools";
const std::string kContent = WINDOW_CONTENT_DIR;

// How many distinct colours the picture has; a blank one has one.
std::size_t colours(const std::string& file, int& w, int& h) {
    int n = 0;
    // Asking for 4 channels makes each pixel four bytes whatever the file holds, which the
    // indexing below relies on.
    unsigned char* p = stbi_load(file.c_str(), &w, &h, &n, 4);
    if (!p) return 0;
    std::set<std::uint32_t> seen;
    // Stops at 64 colours, so the result is capped there; the test only needs more than 8.
    for (int i = 0; i < w * h && seen.size() < 64; ++i) {
        std::uint32_t c = 0;
        // Packs the four channel bytes into one number, so pixels that differ only in alpha count
        // as different colours.
        for (int k = 0; k < 4; ++k) c = c << 8 | p[i * 4 + k];
        seen.insert(c);
    }
    stbi_image_free(p);
    return seen.size();
}

}  // namespace

TEST(PreviewPicture, ATemplateAndALevelAreDrawnToPictures) {
    TempContent work;
    const std::string screen = work.file("start-pt.png"), level = work.file("level2.png");
    const auto t = runProgram(kTools, {"preview", "Screens/Panels/StartLevel", "--content", kContent, "--language", "28",
                                       "--png", screen});
    ASSERT_TRUE(t.exited && t.exitCode == 0) << t.err;
    EXPECT_NE(t.out.find("\"rects\""), std::string::npos) << "the layout is still printed";
    const auto l = runProgram(kTools, {"preview-level", "2", "--content", kContent, "--png", level});
    ASSERT_TRUE(l.exited && l.exitCode == 0) << l.err;
    for (const auto& file : {screen, level}) {
        int w = 0, h = 0;
        // This call also fills in w and h, so it must come before the size checks. A picture that
        // cannot be loaded counts 0 colours and fails here.
        EXPECT_GT(colours(file, w, h), 8u) << file << " is blank or missing";
        EXPECT_EQ(w, 540) << file;
        EXPECT_EQ(h, 960) << file;
    }
}

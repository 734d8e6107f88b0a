// game-tools draws what it previews: a screen template in a language, and a level's overview.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
    const auto l =
        runProgram(kTools, {"preview-level", "2", "--content", kContent, "--png", level, "--language", "22"});
    ASSERT_TRUE(l.exited && l.exitCode == 0) << l.err;
    for (const auto& file : {screen, level}) {
        int w = 0, h = 0;
        EXPECT_GT(colours(file, w, h), 8u) << file << " is blank or missing";
        EXPECT_EQ(w, 540) << file;
        EXPECT_EQ(h, 960) << file;
    }
}

namespace {

// How many pixels of the picture are dark (every channel under 80).
int darkPixels(const std::string& file) {
    int w = 0, h = 0, n = 0;
    unsigned char* p = stbi_load(file.c_str(), &w, &h, &n, 4);
    if (!p) return -1;
    int dark = 0;
    for (int i = 0; i < w * h; ++i) dark += p[i * 4] < 80 && p[i * 4 + 1] < 80 && p[i * 4 + 2] < 80;
    stbi_image_free(p);
    return dark;
}

}  // namespace

// White glyphs over a white panel: only a shadow can put dark pixels in the picture.
TEST(PreviewPicture, ATextsShadowIsDrawnBehindItOnlyWhenItHasAColour) {
    TempContent work;
    const std::string content = work.file("content");
    std::filesystem::copy(kContent, content, std::filesystem::copy_options::recursive);
    const auto shot = [&](const std::string& shadow, const std::string& name) {
        std::ofstream(content + "/Shadow.json") << R"({"name": "Shadow", "components": [{"type": "UiRect"}, {"type": "Canvas"}],
          "children": [
            {"name": "Panel", "components": [
              {"type": "UiRect", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1]}},
              {"type": "Image", "fields": {"color": [1, 1, 1, 1]}}]},
            {"name": "Title", "components": [
              {"type": "UiRect", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1]}},
              {"type": "Text", "fields": {"text": "HHH", "fontSize": 300, "alignment": "Center", "color": [1, 1, 1, 1])" +
                                                 shadow + R"(}}]}]})";
        const std::string png = work.file(name);
        const auto r = runProgram(kTools, {"preview", "Shadow", "--content", content, "--png", png});
        EXPECT_TRUE(r.exited && r.exitCode == 0) << r.err;
        return darkPixels(png);
    };
    EXPECT_EQ(shot("", "none.png"), 0) << "no shadow by default";
    EXPECT_EQ(shot(R"(, "shadowColor": [0, 0, 0, 0], "shadowOffset": [12, -12])", "clear.png"), 0)
        << "a transparent colour draws none";
    // Three 300-unit letters offset by 12 units leave a dark band of a few thousand pixels at 540 x 960.
    EXPECT_GT(shot(R"(, "shadowColor": [0, 0, 0, 1], "shadowOffset": [12, -12])", "shadow.png"), 1000);
}

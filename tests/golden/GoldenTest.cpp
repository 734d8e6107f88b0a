// Pictures of the game drawn offscreen (SDL's offscreen driver, Mesa's software rasterizer) against
// reference PNGs in this folder. A pixel differs when any channel is off by more than kThreshold;
// a picture fails when more than kShare of its pixels differ (text edges and fog gradients move
// by a level or two between Mesa builds; a misplaced panel or a missing mesh moves thousands).
// A failure writes the actual picture and a difference image into build/golden-out/.
// SATCHEL_GOLDEN_UPDATE=1 (make goldens) writes the references instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>
#include <stb_image.h>
#include <stb_image_write.h>

#include "engine/prefs/PrefStore.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempContent.h"

namespace {

constexpr int kThreshold = 24;     // per channel, of 255
constexpr double kShare = 0.005;   // of all pixels

const std::string kSource = GOLDEN_DIR;
const std::string kContent = GOLDEN_CONTENT_DIR;
const std::string kGame = std::string(TEST_BIN_DIR) + "/game";
const std::string kOut = GOLDEN_OUT_DIR;

struct Picture {
    std::string name;
    double at;
};
struct Shoot {
    const char* label;
    int level;
    int language;
    std::string timeline;  // a file in this folder, written by fixtures.py; empty: none
    std::vector<Picture> pictures;
    std::vector<std::pair<std::string, int>> stored = {};  // more of the player's data, by key
};

// Listings name the row, not its bytes.
void PrintTo(const Shoot& s, std::ostream* os) { *os << s.label; }

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
};

Image load(const std::string& file) {
    Image img;
    int n = 0;
    unsigned char* p = stbi_load(file.c_str(), &img.w, &img.h, &n, 4);
    if (!p) return img;
    img.rgba.assign(p, p + static_cast<std::size_t>(img.w) * img.h * 4);
    stbi_image_free(p);
    return img;
}

void play(const Shoot& run, const std::string& dir) {
    TempContent work;
    {
        auto store = engine::PrefStore::open(work.file("prefs.sqlite"));
        store->setInt("User_Level", run.level);
        for (const auto& [key, value] : run.stored) store->setInt(key, value);
    }
    // The timelines' drags were worked out for 0.02 s steps (tests/golden/fixtures.py).
    std::vector<std::string> args = {"--offscreen", "--quiet", "--content", kContent, "--prefs", work.file("prefs.sqlite"),
                                     "--language", std::to_string(run.language), "--window", "540x960", "--dt", "0.02"};
    if (!run.timeline.empty()) args.insert(args.end(), {"--input", kSource + "/" + run.timeline});
    double last = 0;
    for (const auto& p : run.pictures) {
        args.insert(args.end(), {"--screenshot", dir + "/" + p.name + ".png", "--at", std::to_string(p.at)});
        last = std::max(last, p.at);
    }
    args.insert(args.end(), {"--seconds", std::to_string(last + 0.05)});
    const auto r = runProgram(kGame, args);
    ASSERT_TRUE(r.exited && r.exitCode == 0) << run.label << ": " << r.err;
}

class Golden : public ::testing::TestWithParam<Shoot> {};

TEST_P(Golden, MatchesItsReference) {
    const Shoot& run = GetParam();
    const bool update = std::getenv("SATCHEL_GOLDEN_UPDATE") != nullptr;
    std::filesystem::create_directories(kOut);
    play(run, update ? kSource : kOut);
    if (update) GTEST_SKIP() << "references re-made";
    for (const auto& p : run.pictures) {
        const std::string actualFile = kOut + "/" + p.name + ".png";
        const Image want = load(kSource + "/" + p.name + ".png"), got = load(actualFile);
        ASSERT_FALSE(want.rgba.empty()) << "no reference " << p.name << ".png: run `make goldens`";
        ASSERT_FALSE(got.rgba.empty()) << "no picture drawn for " << p.name;
        ASSERT_EQ(want.w, got.w) << p.name;
        ASSERT_EQ(want.h, got.h) << p.name;
        std::vector<unsigned char> diff(got.rgba.size(), 0);
        std::size_t differing = 0;
        for (std::size_t i = 0; i < got.rgba.size(); i += 4) {
            int worst = 0;
            for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(want.rgba[i + c]) - int(got.rgba[i + c])));
            const bool off = worst > kThreshold;
            differing += off;
            // Red where the pixel is off, the reference dimmed elsewhere.
            diff[i] = off ? 255 : want.rgba[i] / 4;
            diff[i + 1] = off ? 0 : want.rgba[i + 1] / 4;
            diff[i + 2] = off ? 0 : want.rgba[i + 2] / 4;
            diff[i + 3] = 255;
        }
        const double share = static_cast<double>(differing) / (static_cast<double>(got.w) * got.h);
        if (share > kShare) {
            stbi_write_png((kOut + "/" + p.name + ".diff.png").c_str(), got.w, got.h, 4, diff.data(), got.w * 4);
            ADD_FAILURE() << p.name << ": " << share * 100 << "% of the pixels differ (at most " << kShare * 100
                          << "%); actual " << actualFile << ", difference " << kOut << "/" << p.name << ".diff.png";
        } else {
            std::filesystem::remove(actualFile);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, Golden,
    ::testing::Values(Shoot{"StartEnglish", 1, 10, "", {{"start-en", 0.5}}},
                      Shoot{"StartPortuguese", 1, 28, "", {{"start-pt", 0.5}}},
                      Shoot{"StartSpanish", 1, 34, "", {{"start-es", 0.5}}},
                      Shoot{"StartArabic", 1, 1, "", {{"start-ar", 0.5}}},
                      Shoot{"StartJapanese", 1, 22, "", {{"start-ja", 0.5}}},
                      Shoot{"LevelOneWon", 1, 10, "won.json", {{"playing", 0.9}, {"aiming", 1.1}, {"level-complete", 5.0}}},
                      Shoot{"LevelTwoBomb", 2, 10, "bomb.json", {{"bomb-blast", 1.94}}},
                      Shoot{"LevelOneMissed", 1, 10, "miss.json", {{"level-failed", 6.0}}},
                      // Level 7: the run of levels 6 to 10 with the indicator on the second.
                      Shoot{"StartRunEnglish", 7, 10, "", {{"start-run-en", 0.5}}},
                      Shoot{"StartRunArabic", 7, 1, "", {{"start-run-ar", 0.5}}},
                      // The hand half-way through its drag, before any shot.
                      Shoot{"TutorialEnglish", 1, 10, "tap.json", {{"tutorial-en", 1.6}}},
                      Shoot{"TutorialArabic", 1, 1, "tap.json", {{"tutorial-ar", 1.6}}},
                      Shoot{"BannerEnglish", 1, 10, "won.json", {{"banner-en", 8.5}}},
                      Shoot{"BannerArabic", 1, 1, "won.json", {{"banner-ar", 8.5}}},
                      // 420 coins and the boost at level 3: it offers a bullet for 250.
                      Shoot{"StartCoinsAndBoostEnglish", 1, 10, "", {{"start-boost-en", 0.5}}, {{"User_Coins", 420}, {"User_BoostLevel", 3}}},
                      Shoot{"StartCoinsAndBoostArabic", 1, 1, "", {{"start-boost-ar", 0.5}}, {{"User_Coins", 420}, {"User_BoostLevel", 3}}},
                      // The coins of the win on the tray and on their way into the counter.
                      Shoot{"RewardEnglish", 1, 10, "won.json", {{"reward-en", 7.0}}, {{"User_Coins", 40}}},
                      Shoot{"RewardArabic", 1, 1, "won.json", {{"reward-ar", 7.0}}, {{"User_Coins", 40}}},
                      // The first hit's flash, that enemy falling, the last one's slow fall.
                      Shoot{"LevelOneHitAndFall", 1, 10, "won.json", {{"hit", 1.48}, {"hit-fall", 1.7}, {"slow-motion", 3.4}}},
                      // The bomb gone and its three enemies thrown.
                      Shoot{"LevelTwoBlastThrow", 2, 10, "bomb.json", {{"blast-throw", 2.6}}},
                      Shoot{"LevelFourFigures", 4, 10, "figures.json", {{"figures", 2.1}}},
                      // Sparks where the first bullet lands on an enemy, the shadows under the rest.
                      Shoot{"LevelOneHit", 1, 10, "won.json", {{"hit-sparks", 1.5}}},
                      // The blast's debris on the floor and its smoke rising, behind the panel.
                      Shoot{"LevelTwoDebris", 2, 10, "bomb.json", {{"bomb-debris", 2.4}}}),
    [](const auto& param) { return std::string(param.param.label); });

}  // namespace

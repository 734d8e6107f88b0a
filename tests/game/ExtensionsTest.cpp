/*
 * Pins the small helpers for lists, numbers, colour text, vectors and rotation, mostly with tables
 * of input and expected result. Append, AppendMany and Insert return a new list and leave their
 * input alone, while Shuffle works in place. Random numbers come from the engine's shared
 * generator, so tests that compare sequences seed it first, and one checks that Shuffle does not
 * advance it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Error.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "game/app/AppUtils.h"
#include "game/app/Extensions.h"

using game::AppArrayExtensions;
using game::AppIntExtensions;
using game::AppStringExtensions;
using game::AppVectorExtensions;
using Strings = std::vector<std::string>;

namespace {
// A null list passed by pointer, which the helpers treat as an empty one.
const Strings* const missing = nullptr;
}

TEST(AppArrayExtensions, AppendAndAppendManyPlaceItemsAtEitherEnd) {
    const Strings ab{"a", "b"}, a{"a"};
    struct Case {
        const char* name;
        // The results are computed while the table is built, so every call has run before the
        // first comparison and before the check that the inputs are unchanged.
        Strings got, want;
    };
    const Case cases[] = {
        {"append at end", AppArrayExtensions::Append(ab, "x"), {"a", "b", "x"}},
        {"append on start", AppArrayExtensions::Append(ab, "x", true), {"x", "a", "b"}},
        {"append to missing", AppArrayExtensions::Append(missing, "x"), {"x"}},
        {"append to missing on start", AppArrayExtensions::Append(missing, "x", true), {"x"}},
        {"append through pointer", AppArrayExtensions::Append(&ab, "x"), {"a", "b", "x"}},
        {"many at end", AppArrayExtensions::AppendMany(a, "x", 2), {"a", "x", "x"}},
        {"many on start", AppArrayExtensions::AppendMany(a, "x", 2, true), {"x", "x", "a"}},
        {"many to missing", AppArrayExtensions::AppendMany(missing, "x", 2), {"x", "x"}},
        {"zero copies", AppArrayExtensions::AppendMany(a, "x", 0), {"a"}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
    EXPECT_EQ(ab, (Strings{"a", "b"}));
    EXPECT_EQ(a, (Strings{"a"}));
    // Zero copies is valid and gives the list back as it was; only a negative count is an error.
    EXPECT_THROW(AppArrayExtensions::AppendMany(a, "x", -1), std::out_of_range);
}

TEST(AppArrayExtensions, InsertShiftsTheRestUpAndRejectsOutOfRangeIndices) {
    const Strings abc{"a", "b", "c"}, ab{"a", "b"};
    EXPECT_EQ(AppArrayExtensions::Insert(abc, "x", 1), (Strings{"a", "x", "b", "c"}));
    EXPECT_EQ(AppArrayExtensions::Insert(abc, "x", 0), (Strings{"x", "a", "b", "c"}));
    // An index equal to the size is allowed and appends.
    EXPECT_EQ(AppArrayExtensions::Insert(ab, "x", 2), (Strings{"a", "b", "x"}));
    // With a null list the index is not checked: 5 would be out of range for an empty list, yet
    // the item becomes the only element.
    EXPECT_EQ(AppArrayExtensions::Insert(missing, "x", 5), (Strings{"x"}));
    EXPECT_EQ(abc, (Strings{"a", "b", "c"}));
    // For two elements the valid indices are 0 to 2, so these are the nearest bad values on each
    // side.
    for (int bad : {-1, 3}) EXPECT_THROW(AppArrayExtensions::Insert(ab, "x", bad), std::out_of_range) << bad;
}

TEST(AppArrayExtensions, ShuffleKeepsTheElementsAndReachesEveryPlace) {
    std::vector<int> empty, one{7};
    AppArrayExtensions::Shuffle(empty);
    AppArrayExtensions::Shuffle(one);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(one, std::vector<int>{7});

    const std::vector<int> original{0, 1, 2, 3};
    // Pairs of place and value: 4 places times 4 values gives the 16 expected below.
    std::set<std::pair<int, int>> placeAndValue;
    std::set<std::vector<int>> orders;
    for (int run = 0; run < 500; ++run) {
        std::vector<int> list = original;
        AppArrayExtensions::Shuffle(list);
        std::vector<int> sorted = list;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, original);
        for (int i = 0; i < 4; ++i) placeAndValue.insert({i, list[static_cast<std::size_t>(i)]});
        orders.insert(list);
    }
    // Each value lands in each place with chance 1/4 per run, so missing one in 500 runs is ~1e-62.
    EXPECT_EQ(placeAndValue.size(), 16u);
    // Four items have 4! = 24 orders. A shuffle that reached only the 12 even permutations would
    // still fill all 16 pairs, so the number of orders must be above 12.
    EXPECT_GT(orders.size(), 12u);
}

TEST(AppArrayExtensions, ShufflesRepeatWithTheEngineSeed) {
    std::vector<int> original(20);
    for (int i = 0; i < 20; ++i) original[static_cast<std::size_t>(i)] = i;
    // Seeds once and then shuffles two copies of the same list. Comparing the copies shows whether
    // successive calls differ, and comparing whole results shows whether the seed decides them.
    auto twoShuffles = [&](std::uint64_t seed) {
        engine::Random::seed(seed);
        std::vector<std::vector<int>> out(2, original);
        for (auto& list : out) AppArrayExtensions::Shuffle(list);
        return out;
    };
    const auto first = twoShuffles(7);
    EXPECT_EQ(twoShuffles(7), first) << "the same seed gives the same shuffles";
    EXPECT_NE(first[0], first[1]) << "each shuffle has a generator of its own";
    EXPECT_NE(twoShuffles(8), first);
}

TEST(AppArrayExtensions, ShuffleLeavesTheSharedGeneratorAlone) {
    engine::Random::seed(99);
    std::vector<int> list{1, 2, 3, 4, 5, 6};
    AppArrayExtensions::Shuffle(list);
    // A separate generator with the same seed predicts the first draw of the shared one. Had
    // Shuffle drawn from the shared generator, the next line would compare a later draw and
    // differ.
    engine::RandomGenerator expected(99);
    EXPECT_EQ(engine::Random::range(0, 1 << 30), expected.range(0, 1 << 30));
}

TEST(AppIntExtensions, IntToTwoDigitsPadsUpToNine) {
    // The zero goes in front of every number up to nine, negative ones included, so -5 becomes
    // "0-5". Longer numbers are not cut.
    const std::pair<int, const char*> cases[] = {{0, "00"}, {7, "07"}, {9, "09"}, {10, "10"}, {12, "12"},
                                                 {123, "123"}, {-5, "0-5"}};
    for (auto [number, want] : cases) EXPECT_EQ(AppIntExtensions::IntToTwoDigits(number), want) << number;
}

TEST(AppIntExtensions, RandomStaysInRangeAndRepeatsWithTheSharedSeed) {
    engine::Random::seed(5);
    std::set<int> ints;
    // Both start beyond the opposite end of the range, so the first draw replaces them.
    float low = 1e9f, high = -1e9f;
    for (int i = 0; i < 2000; ++i) {
        // The argument type picks the overload: the integer one excludes its upper bound, while
        // the float check below allows it.
        const int n = AppIntExtensions::Random(4);
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 4);
        ints.insert(n);
        const float f = AppIntExtensions::Random(2.5f);
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 2.5f);
        low = std::min(low, f);
        high = std::max(high, f);
    }
    EXPECT_EQ(ints, (std::set<int>{0, 1, 2, 3}));
    // With even draws, the chance that 2000 of them all miss the lowest 0.1 of 2.5 is 0.96 to the
    // power 2000, about 1e-35. The same holds for the top end.
    EXPECT_LT(low, 0.1f);
    EXPECT_GT(high, 2.4f);

    // Mixes both overloads so that the repeat covers their order of drawing too. Integers below
    // 100 are exact as floats, so the lists can be compared for equality.
    auto draws = [] {
        std::vector<float> out;
        for (int i = 0; i < 10; ++i) {
            out.push_back(static_cast<float>(AppIntExtensions::Random(100)));
            out.push_back(AppIntExtensions::Random(1.0f));
        }
        return out;
    };
    engine::Random::seed(11);
    const auto first = draws();
    engine::Random::seed(11);
    EXPECT_EQ(draws(), first);
}

TEST(AppStringExtensions, HexToColorReadsChannelsAndAlphaOnlyFromEightDigits) {
    // Maps a channel byte to 0..1; 0x80 is 128 and gives about 0.502.
    auto byte = [](int b) { return static_cast<float>(b) / 255.0f; };
    struct Case {
        const char* hex;
        engine::Color want;
    };
    // The "#" and "0x" marks are removed before digits are counted, even when several are present,
    // and letter case does not matter. "#FF000080" leaves eight digits: FF gives red 1, the two 00
    // pairs give 0, and 80 gives alpha 128/255. With any other count shown here alpha stays 1.
    const Case cases[] = {
        {"#FF000080", {1, 0, 0, byte(128)}},
        {"0x00FF00", {0, 1, 0, 1}},
        {"#ff8000", {1, byte(128), 0, 1}},
        {"0x123456Z", {byte(0x12), byte(0x34), byte(0x56), 1}},  // seven digits: the seventh is ignored
        {"#0000FF80FF", {0, 0, 1, 1}},                           // more than eight: alpha is not read
        {"0x#0xaBcDeF", {byte(0xab), byte(0xcd), byte(0xef), 1}},
    };
    for (const Case& c : cases) {
        const engine::Color got = AppStringExtensions::HexToColor(c.hex);
        EXPECT_FLOAT_EQ(got.r, c.want.r) << c.hex;
        EXPECT_FLOAT_EQ(got.g, c.want.g) << c.hex;
        EXPECT_FLOAT_EQ(got.b, c.want.b) << c.hex;
        EXPECT_FLOAT_EQ(got.a, c.want.a) << c.hex;
    }
}

TEST(AppStringExtensions, HexToColorRejectsShortOrNonHexTextNamingIt) {
    // Besides short text, this covers a bad digit in each part that is read. "#FF0000ZZ" has eight
    // digits, so its alpha is read and refused, unlike a lone seventh character. "+1+2+3" has six
    // characters whose pairs a lenient number parser would take as signed values.
    for (const char* bad : {"", "#FFF", "0xFFFFF", "#GG0000", "12345z", "#FF0000ZZ", "+1+2+3"}) {
        try {
            AppStringExtensions::HexToColor(bad);
            ADD_FAILURE() << "no error for \"" << bad << "\"";
        } catch (const engine::Error& e) {
            // The message must quote the text as it was passed in, marks included.
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + bad + "\""), std::string::npos) << e.what();
        }
    }
}

TEST(AppVectorExtensions, WithReplacesOneComponent) {
    const engine::Vec3 v{1, 2, 3};
    EXPECT_EQ(AppVectorExtensions::WithX(v, 9), engine::Vec3(9, 2, 3));
    EXPECT_EQ(AppVectorExtensions::WithY(v, 9), engine::Vec3(1, 9, 3));
    EXPECT_EQ(AppVectorExtensions::WithZ(v, 9), engine::Vec3(1, 2, 9));
}

TEST(AppUtils, RotatePointAroundPivotUsesTheEngineEulerOrder) {
    struct Case {
        engine::Vec3 point, pivot, angles, want;
    };
    // The point is taken relative to the pivot, turned, and moved back. In the second row (3,1,2)
    // minus (2,1,2) is (1,0,0); a yaw of 90 degrees makes it (0,0,-1), and adding the pivot gives
    // (2,1,1). In the third row the offset is zero, so no angle moves the point.
    const Case cases[] = {
        {{1, 0, 0}, {0, 0, 0}, {0, 90, 0}, {0, 0, -1}},
        {{3, 1, 2}, {2, 1, 2}, {0, 90, 0}, {2, 1, 1}},
        {{2, 1, 2}, {2, 1, 2}, {30, 60, 90}, {2, 1, 2}},
        // Z is applied before Y: rolling +X up to +Y first leaves it on the yaw axis.
        {{1, 0, 0}, {0, 0, 0}, {0, 90, 90}, {0, 1, 0}},
        // And X before Y: pitching +Y onto +Z, then yawing that to +X.
        {{0, 6, 0}, {0, 5, 0}, {90, 90, 0}, {1, 5, 0}},
    };
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        const engine::Vec3 got = game::AppUtils::RotatePointAroundPivot(c.point, c.pivot, c.angles);
        // The sine and cosine of 90 degrees are not exact in floating point, hence a tolerance.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.want[i], 1e-5f) << "case " << n << ", axis " << i;
    }
}

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "game/app/Extensions.h"

using game::AppArrayExtensions;
using Strings = std::vector<std::string>;

namespace {
const Strings* const missing = nullptr;
}

TEST(AppArrayExtensions, AppendAndAppendManyPlaceItemsAtEitherEnd) {
    const Strings ab{"a", "b"}, a{"a"};
    struct Case {
        const char* name;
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
    EXPECT_THROW(AppArrayExtensions::AppendMany(a, "x", -1), std::out_of_range);
}

TEST(AppArrayExtensions, InsertShiftsTheRestUpAndRejectsOutOfRangeIndices) {
    const Strings abc{"a", "b", "c"}, ab{"a", "b"};
    EXPECT_EQ(AppArrayExtensions::Insert(abc, "x", 1), (Strings{"a", "x", "b", "c"}));
    EXPECT_EQ(AppArrayExtensions::Insert(abc, "x", 0), (Strings{"x", "a", "b", "c"}));
    EXPECT_EQ(AppArrayExtensions::Insert(ab, "x", 2), (Strings{"a", "b", "x"}));
    EXPECT_EQ(AppArrayExtensions::Insert(missing, "x", 5), (Strings{"x"}));
    EXPECT_EQ(abc, (Strings{"a", "b", "c"}));
    for (int bad : {-1, 3}) EXPECT_THROW(AppArrayExtensions::Insert(ab, "x", bad), std::out_of_range) << bad;
}

TEST(AppArrayExtensions, ShuffleKeepsTheElementsAndReachesEveryPlace) {
    std::vector<int> empty, one{7};
    AppArrayExtensions::Shuffle(empty);
    AppArrayExtensions::Shuffle(one);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(one, std::vector<int>{7});

    const std::vector<int> original{0, 1, 2, 3};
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
    EXPECT_GT(orders.size(), 12u);
}

TEST(AppArrayExtensions, ShuffleLeavesTheSharedGeneratorAlone) {
    engine::Random::seed(99);
    std::vector<int> list{1, 2, 3, 4, 5, 6};
    AppArrayExtensions::Shuffle(list);
    engine::RandomGenerator expected(99);
    EXPECT_EQ(engine::Random::range(0, 1 << 30), expected.range(0, 1 << 30));
}

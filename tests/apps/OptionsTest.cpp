// The game's command-line parser called directly, with argument lists that a shell cannot make.
#include <gtest/gtest.h>

#include "apps/game/Options.h"

// An argument count of 0 must keep the parser from reading any argument: the first list holds only
// a null pointer, and the second call has no list at all.
TEST(Options, AListWithoutEvenTheProgramNameReadsAsAPlainStart) {
    const char* const none[] = {nullptr};
    Options o;
    EXPECT_EQ(parseOptions(0, none, o), -1);
    EXPECT_EQ(o.content, "content");
    EXPECT_FALSE(o.frames);
    Options fromNull;
    EXPECT_EQ(parseOptions(0, nullptr, fromNull), -1);
}

TEST(Options, TheStartLevelIsALevelNumber) {
    struct Case {
        const char* given;
        int rc;
        std::optional<int> level;
    };
    // Accepted levels run from 1 to 1000000, so 0 and 1000001 sit just outside. "2x" must be
    // refused whole, not read as 2, and a refused value leaves the level empty.
    for (const Case& c : {Case{"3", -1, 3}, Case{"1000000", -1, 1000000}, Case{"0", 2, {}}, Case{"1000001", 2, {}},
                          Case{"-1", 2, {}}, Case{"2x", 2, {}}}) {
        const char* const argv[] = {"game", "--level", c.given, nullptr};
        Options o;
        EXPECT_EQ(parseOptions(3, argv, o), c.rc) << c.given;
        EXPECT_EQ(o.level, c.level) << c.given;
    }
    const char* const plain[] = {"game", nullptr};
    Options o;
    ASSERT_EQ(parseOptions(1, plain, o), -1);
    EXPECT_FALSE(o.contentGiven) << "the installed content may be looked for";
    const char* const given[] = {"game", "--content", "content", nullptr};
    // Parsed into the same Options, so contentGiven is seen to turn from false to true.
    ASSERT_EQ(parseOptions(3, given, o), -1);
    EXPECT_TRUE(o.contentGiven) << "--content wins, even when it names the default";
}

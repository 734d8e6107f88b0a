// The game's command-line parser called directly, with argument lists that a shell cannot make.
#include <gtest/gtest.h>

#include "apps/game/Options.h"

TEST(Options, AListWithoutEvenTheProgramNameReadsAsAPlainStart) {
    const char* const none[] = {nullptr};
    Options o;
    EXPECT_EQ(parseOptions(0, none, o), -1);
    EXPECT_EQ(o.content, "content");
    EXPECT_FALSE(o.frames);
    Options fromNull;
    EXPECT_EQ(parseOptions(0, nullptr, fromNull), -1);
}

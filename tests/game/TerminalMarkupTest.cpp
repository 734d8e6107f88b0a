#include <gtest/gtest.h>

#include "engine/core/TerminalMarkup.h"

// The log's markup as the tools print it: escape sequences on a terminal, nothing elsewhere, and
// what only looks like a tag kept as typed.
TEST(TerminalMarkup, ColoursOnATerminalAndPlainTextElsewhere) {
    struct Row {
        const char* in;
        const char* plain;
        const char* coloured;
    } rows[] = {
        {"<color=red>bad</color>", "bad", "\033[31mbad\033[39m"},
        {"<color=cyan>Renaming a to b</color>", "Renaming a to b", "\033[36mRenaming a to b\033[39m"},
        {"<color=#ff8000>x</color>", "x", "\033[38;2;255;128;0mx\033[39m"},
        {"<b>bold</b> <i>it</i> <size=40>big</size>", "bold it big", "\033[1mbold\033[22m \033[3mit\033[23m big"},
        {"a < b and <raw> stay", "a < b and <raw> stay", "a < b and <raw> stay"},
        {"<color=nope>x</color>", "<color=nope>x", "<color=nope>x\033[39m"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(engine::renderMarkup(r.in, false), r.plain) << r.in;
        EXPECT_EQ(engine::renderMarkup(r.in, true), r.coloured) << r.in;
    }
}

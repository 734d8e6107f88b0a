// The log's echo on standard error: a pipe (as here) gets the plain words of a line, without the
// rich-text colour tags the game's log wraps each line in; the recorded line keeps them.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/RunProgram.h"
#include "tests/support/TempContent.h"

namespace {
const std::string kGame = TEST_BIN_DIR "/game";
const std::string kContent = std::string(TEST_CONTENT_DIR) + "/../../content";
}  // namespace

TEST(LogEcho, APipeGetsTheLineWithoutItsMarkup) {
    TempContent work;
    const auto r = runProgram(kGame, {"--headless", "--content", kContent, "--prefs", work.file("prefs.sqlite"),
                                      "--frames", "2", "--language", "36", "--dump", work.file("dump.json")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("[warning] LocalizationManager: no document for language 36 (Thai); showing 10 (English) "
                         "instead\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("<color="), std::string::npos) << r.err;
}

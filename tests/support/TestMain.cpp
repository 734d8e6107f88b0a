#include <gtest/gtest.h>

#include "engine/core/Log.h"

int main(int argc, char** argv) {
    // Tests read log lines through LogCapture; echoing them would only bury the failures.
    engine::Log::setEcho(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

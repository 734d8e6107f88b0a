/*
 * Checks that an event tolerates being raised before anyone subscribes, runs handlers in the order
 * added, and ignores removal of an id it does not hold.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gameplay/InputReader.h"

using game::InputReader;

TEST(InputReader, EventsStartWithAHandlerThatDoesNothingAndCallTheirHandlersInOrder) {
    InputReader reader;
    EXPECT_EQ(reader.JumpEvent.size(), 1u);
    EXPECT_EQ(reader.CameraMoveEvent.size(), 1u);
    reader.StoppedRunning.raise();  // raising needs no check

    std::vector<std::string> calls;
    const int first = reader.CameraMoveEvent.add([&](engine::Vec2 v, bool b) {
        calls.push_back("first " + std::to_string(v.x) + (b ? " on" : " off"));
    });
    reader.CameraMoveEvent.add([&](engine::Vec2, bool) { calls.push_back("second"); });
    reader.CameraMoveEvent.raise({2, 0}, true);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 2.000000 on", "second"}));

    // Three handlers are held here, the initial one and two added; the first removal leaves two,
    // and the repeated and unknown ids leave that unchanged.
    reader.CameraMoveEvent.remove(first);
    reader.CameraMoveEvent.remove(first);
    reader.CameraMoveEvent.remove(12345);
    EXPECT_EQ(reader.CameraMoveEvent.size(), 2u) << "removing what is not there changes nothing";
}

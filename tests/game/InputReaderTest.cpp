/*
 * Checks that events start without subscribers, can be raised with none, call their handlers in
 * subscription order and lose just one handler however often that one is ended.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gameplay/InputReader.h"

using game::InputReader;

TEST(InputReader, EventsStartWithNobodyListeningAndCallTheirHandlersInOrder) {
    InputReader reader;
    EXPECT_EQ(reader.JumpEvent.size(), 0u);
    EXPECT_EQ(reader.CameraMoveEvent.size(), 0u);
    reader.StoppedRunning.emit();  // raising needs no check

    std::vector<std::string> calls;
    engine::Subscription first = reader.CameraMoveEvent.subscribe([&](engine::Vec2 v, bool b) {
        // std::to_string writes a floating value with six decimals, so x = 2 is recorded as "first
        // 2.000000 on".
        calls.push_back("first " + std::to_string(v.x) + (b ? " on" : " off"));
    });
    engine::Subscription second = reader.CameraMoveEvent.subscribe([&](engine::Vec2, bool) { calls.push_back("second"); });
    reader.CameraMoveEvent.emit({2, 0}, true);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 2.000000 on", "second"}));

    first.end();
    first.end();
    EXPECT_EQ(reader.CameraMoveEvent.size(), 1u) << "ending what has ended changes nothing";
}

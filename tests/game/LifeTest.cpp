/*
 * Drives a Life component through a real engine and checks its life counter together with the
 * calls it sends out. The fixture wires each of the three lists to a Recorder, steps the engine
 * once so the component starts, and the tests then change lives directly and read back the pings.
 * The Recorder log is shared static state, so it is cleared before a test and again on every read.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/runtime/Engine.h"
#include "game/GameModule.h"
#include "game/gameplay/Life.h"
#include "tests/support/Recorder.h"
#include "tests/support/TempContent.h"

using game::Life;
using Calls = std::vector<std::string>;

class LifeTest : public ::testing::Test {
protected:
    // Members initialise in declaration order, so the comma expression registers the types and
    // empties the log before the engine below is built.
    bool registered = (game::registerGameModule(), Recorder::registerType(), Recorder::log().clear(), true);
    TempContent content;
    engine::Engine engine{engine::EngineOptions{content.dir()}};
    engine::Scene& scene = engine.createScene("Test");

    // A started Life whose three lists each ping a recorder named after the list.
    Life* make(int start, bool withMax = false, int max = 2) {
        engine::SceneObject* o = engine.createObject("Life");
        auto* life = o->addComponent<Life>();
        life->_startLifes = start;
        life->_withMaxLife = withMax;
        life->_maxLife = max;
        for (auto [list, name] : {std::pair{&life->_onLostLife, "lost"}, {&life->_onAddLife, "add"},
                                  {&life->_onWithoutLife, "without"}}) {
            auto* r = engine.createObject(name)->addComponent<Recorder>();
            list->add(r, "Ping");
        }
        // The fields must be set before this step, because the start reads them.
        engine.step(0.02);
        return life;
    }
    // The pings since the last call, in order.
    static Calls calls() {
        Calls out;
        // A line such as "lost.ping" has nine characters; dropping the last five leaves "lost".
        // Other recorder lines are skipped.
        for (auto& line : Recorder::log())
            if (line.ends_with(".ping")) out.push_back(line.substr(0, line.size() - 5));
        Recorder::log().clear();
        return out;
    }
};

TEST_F(LifeTest, LossesCountDownAndTheLastOneReportsOutOfLivesOnce) {
    Life* life = make(3);
    EXPECT_EQ(life->lifes(), 3);
    EXPECT_EQ(calls(), Calls{}) << "nothing is reported at start";
    life->LostLife(1);
    EXPECT_EQ(life->lifes(), 2);
    EXPECT_EQ(calls(), Calls{"lost"});
    // Two lives minus five would be -3, so the count stops at 0 and the loss is reported before
    // the out-of-lives call.
    life->LostLife(5);
    EXPECT_EQ(life->lifes(), 0) << "never below 0";
    EXPECT_EQ(calls(), (Calls{"lost", "without"}));
    life->LostLife(1);
    life->AddLife(1);
    EXPECT_EQ(life->lifes(), 0) << "out of lives for good";
    EXPECT_EQ(calls(), Calls{});
    EXPECT_EQ(life->_currentLifesWithMaxLife, 0);
    EXPECT_EQ(life->_currentLifesWithoutMaxLife, 0);
}

TEST_F(LifeTest, AmountsBelowOneChangeNothing) {
    Life* life = make(3);
    for (int qtd : {0, -2}) {
        life->LostLife(qtd);
        life->AddLife(qtd);
    }
    EXPECT_EQ(life->lifes(), 3);
    EXPECT_EQ(calls(), Calls{});
}

TEST_F(LifeTest, GainsRespectTheCapAndAreReportedEvenWhenCapped) {
    Life* capped = make(5, true, 3);
    EXPECT_EQ(capped->lifes(), 3) << "the start is capped too";
    capped->AddLife(2);
    EXPECT_EQ(capped->lifes(), 3);
    EXPECT_EQ(calls(), Calls{"add"});
    EXPECT_EQ(capped->_currentLifesWithMaxLife, 3);

    // Without withMax the default max of 2 is ignored, so a start of 4 stands.
    Life* open = make(4);
    open->AddLife(10);
    EXPECT_EQ(open->lifes(), 14);
    EXPECT_EQ(open->_currentLifesWithoutMaxLife, 14);
    open->AddLife(std::numeric_limits<int>::max());
    EXPECT_EQ(open->lifes(), std::numeric_limits<int>::max()) << "a huge gain saturates instead of wrapping";
}

TEST_F(LifeTest, StartingAtZeroIsOutOfLivesWithoutAnyCall) {
    Life* life = make(0);
    life->AddLife(1);
    life->LostLife(1);
    EXPECT_EQ(life->lifes(), 0);
    EXPECT_EQ(calls(), Calls{});
}

TEST_F(LifeTest, TheChangeNotificationTakesEachSubscriberOnce) {
    Life* life = make(2);
    int key = 0;
    // The address is the subscriber's identity: the same key twice counts once, and an unknown key
    // removes nothing.
    life->subscribeChange(&key, [](int, bool) {});
    life->subscribeChange(&key, [](int, bool) {});
    EXPECT_EQ(life->changeSubscriberCount(), 1u);
    int other = 0;
    life->unsubscribeChange(&other);
    EXPECT_EQ(life->changeSubscriberCount(), 1u);
    life->unsubscribeChange(&key);
    EXPECT_EQ(life->changeSubscriberCount(), 0u);
}

/*
 * Checks the coin economy: what a won level pays, what a boost costs, and how bought bullets reach
 * the next level. The tests put User_ values into the preference store first and boot afterwards,
 * so that the boot loads them into UserData; the wallet then works on that state and on the shared
 * bullet counter. Results are read back from UserData and from the store, since a change has to be
 * written at once. Loading the scene again stands for the next level and opens the once-per-scene
 * guards, while a stop and a second boot stand for the next run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "engine/vars/SharedVariable.h"
#include "game/app/AppData.h"
#include "game/economy/Wallet.h"
#include "tests/support/GameRun.h"

using game::AppData;
using game::UserData;
using game::Wallet;
using Purchase = game::Wallet::Purchase;

namespace {

engine::PrefStore& store() { return engine::Prefs::store(); }

// A wallet with the shipped rule (50 a win, 25 a bullet left; the boost at 150, 50 more a level)
// over a store on disk, so that a second boot is the next run.
class WalletTest : public ::testing::Test {
protected:
    // The assets have to be written before a test boots. The wallet refers to Variables/Bullets by
    // its path, so bullets() hands out the same counter the wallet reads when a level is won.
    void SetUp() override {
        run.prefsOnDisk();
        run.content.write("AppConfig", R"({"type": "AppConfig"})");
        run.content.write("AppData", R"({"type": "AppData"})");
        run.content.write("Variables/Bullets", R"({"type": "SharedInt", "fields": {"initialValue": 3}})");
        run.content.write("Wallet", R"({"type": "Wallet", "fields": {"bullets": {"asset": "Variables/Bullets"},
            "coinsPerWin": 50, "coinsPerBulletLeft": 25, "boostPrice": 150, "boostPriceStep": 50}})");
        run.registry({"AppConfig"});
    }
    Wallet& wallet() { return *run.engine().assets().load<Wallet>("Wallet"); }
    engine::SharedInt& bullets() { return *run.engine().assets().load<engine::SharedInt>("Variables/Bullets"); }
    static UserData& user() { return *AppData::User(); }

    GameRun run;
};

// A win pays 50 + 25 x bullets left, cut at MaxCoins: 10 coins and 5 bullets give 10 + 50 + 125 =
// 185. In the last case 125 are due but 60 fit, and lastWin() reports the 60 really added.
TEST_F(WalletTest, AWinEarnsFiftyAndTwentyFiveABulletLeftOncePerScene) {
    struct Case {
        int coins, bulletsLeft, after;
    } cases[] = {{0, 0, 50},
                 {0, 2, 100},
                 {10, 5, 185},
                 {0, -4, 50},  // a counter gone below zero earns no bullet's coins
                 {UserData::MaxCoins - 60, 3, UserData::MaxCoins}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.coins) + " coins, " + std::to_string(c.bulletsLeft) + " bullets");
        store().setInt("User_Coins", c.coins);
        run.boot();
        bullets().SetValue(c.bulletsLeft);
        wallet().LevelWon();
        EXPECT_EQ(user().Coins.Value(), c.after);
        EXPECT_EQ(store().getInt("User_Coins", -1), c.after) << "stored at the win";
        EXPECT_EQ(wallet().lastWin(), c.after - c.coins);
        EXPECT_EQ(wallet().uncounted(), c.after - c.coins) << "the reward has them to count in";
        wallet().LevelWon();
        EXPECT_EQ(user().Coins.Value(), c.after) << "a second Completed in one level earns nothing";
        // The bullet counter keeps its value over this load, so the second win pays the same sum
        // again: with 2 bullets, 100 coins become 200.
        run.engine().loadSceneNow("Main");
        wallet().LevelWon();
        EXPECT_EQ(user().Coins.Value(), std::min(UserData::MaxCoins, c.after + (c.after - c.coins)))
            << "the next level's win pays";
        run.stop();
    }
}

// The price is 150 + 50 x (level - 1), so level 3 costs 250 and 420 coins leave 170. A purchase
// adds one waiting bullet and one level. Enough coins do not help when MaxBoostBullets are already
// waiting, whereas at MaxBoostLevel the sale goes through and the level, and with it the price,
// stays put.
TEST_F(WalletTest, ABoostIsBoughtWhenTheCoinsSufficeAndRefusedWithNothingChangedWhenNot) {
    struct Case {
        int coins, level, waiting;
        Purchase result;
        int coinsAfter, levelAfter, waitingAfter, priceAfter;
    } cases[] = {{149, 1, 0, Purchase::Refused, 149, 1, 0, 150},
                 {150, 1, 0, Purchase::Bought, 0, 2, 1, 200},
                 {420, 3, 0, Purchase::Bought, 170, 4, 1, 300},
                 {250, 3, 2, Purchase::Bought, 0, 4, 3, 300},
                 {5000, 3, UserData::MaxBoostBullets, Purchase::Refused, 5000, 3, UserData::MaxBoostBullets, 250},
                 {UserData::MaxCoins, UserData::MaxBoostLevel, 0, Purchase::Bought, UserData::MaxCoins - 150 - 50 * 998,
                  UserData::MaxBoostLevel, 1, 150 + 50 * 998}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.coins) + " coins, level " + std::to_string(c.level));
        store().setInt("User_Coins", c.coins);
        store().setInt("User_BoostLevel", c.level);
        store().setInt("User_BoostBullets", c.waiting);
        run.boot();
        EXPECT_EQ(wallet().BuyBoost(), c.result);
        EXPECT_EQ(user().Coins.Value(), c.coinsAfter);
        EXPECT_EQ(user().BoostLevel.Value(), c.levelAfter);
        EXPECT_EQ(user().BoostBullets.Value(), c.waitingAfter);
        EXPECT_EQ(wallet().price(), c.priceAfter);
        run.stop();
        run.boot();
        EXPECT_EQ(user().Coins.Value(), c.coinsAfter) << "kept for the next run";
        EXPECT_EQ(user().BoostLevel.Value(), c.levelAfter);
        EXPECT_EQ(user().BoostBullets.Value(), c.waitingAfter);
        run.stop();
    }
}

// The start screen is rebuilt by a pending load, and one gesture may reach the offer twice in a
// frame: neither buys anything, and the next frame's tap buys once.
TEST_F(WalletTest, ATapDuringASceneLoadOrASecondInTheSameFrameBuysNothing) {
    store().setInt("User_Coins", 1000);
    run.boot();
    run.engine().loadScene("Main");
    engine::LogCapture capture;
    EXPECT_EQ(wallet().BuyBoost(), Purchase::Ignored);
    EXPECT_TRUE(capture.contains("while the scene reloads is ignored"));
    EXPECT_EQ(store().getInt("User_Coins", -1), 1000);
    // The step carries out the pending load and also begins a new frame, so the next purchase
    // counts. It costs 150 and the one after it 200: 1000 becomes 850, then 650.
    run.engine().step(0.02);  // the load happens at the end of this frame
    EXPECT_EQ(wallet().BuyBoost(), Purchase::Bought);
    EXPECT_EQ(wallet().BuyBoost(), Purchase::Ignored);
    EXPECT_EQ(user().Coins.Value(), 850);
    EXPECT_EQ(user().BoostBullets.Value(), 1);
    run.engine().step(0.02);
    EXPECT_EQ(wallet().BuyBoost(), Purchase::Bought);
    EXPECT_EQ(user().Coins.Value(), 650);
    EXPECT_EQ(user().BoostBullets.Value(), 2);
}

TEST_F(WalletTest, TheBoughtBulletsJoinTheNextLevelOnceAndAreThenForgotten) {
    store().setInt("User_BoostBullets", 2);
    run.boot();
    bullets().SetValue(3);
    wallet().GiveBoost();
    EXPECT_EQ(bullets().Value(), 5);
    EXPECT_EQ(store().getInt("User_BoostBullets", -1), 0);
    store().setInt("User_BoostBullets", 0);
    wallet().GiveBoost();
    EXPECT_EQ(bullets().Value(), 5) << "once per scene";
    run.engine().loadSceneNow("Main");
    // The counter goes back to 3 so that a boost given twice would show as 5 here. The new scene
    // has opened the guard, which leaves the emptied count as the reason nothing is added.
    bullets().SetValue(3);
    wallet().GiveBoost();
    EXPECT_EQ(bullets().Value(), 3) << "nothing bought, nothing given";
    EXPECT_EQ(store().getInt("User_BoostBullets", -1), 0);
}

}  // namespace

#pragma once
#include <nlohmann/json.hpp>

#include "engine/data/Asset.h"
#include "engine/object/Object.h"
#include "engine/vars/SharedVariable.h"

namespace game {

// What a win earns and what the extra-bullet boost costs. The rule is data; the counts are the
// player's data (AppData::User(): Coins, BoostLevel, BoostBullets), written at once, so that a
// player who closes the game on the complete panel keeps the coins of that win.
class Wallet : public engine::Asset {
public:
    // The bullets left when a level is won, and where a bought boost puts its bullets.
    engine::Ref<engine::SharedInt> bullets;
    int coinsPerWin = 50;         // coins
    int coinsPerBulletLeft = 25;  // coins for each bullet not fired
    int boostPrice = 150;         // coins, at boost level 1
    int boostPriceStep = 50;      // coins added to the price by each level

    enum class Purchase { Bought, Refused, Ignored };

    // Bound to the level's Completed event: adds coinsPerWin + coinsPerBulletLeft x bullets left,
    // once per scene (a second Completed in the same level earns nothing).
    void LevelWon();
    // Bound to StartPlaying: the boost bullets bought are added to the level's bullets, once per
    // scene, and the store forgets them.
    void GiveBoost();
    // Spends the price on one boost bullet for the next level and raises the boost's level; refused
    // when the coins do not suffice. Ignored while a scene load is pending (the start screen is
    // about to be rebuilt) and for a second tap in the same frame, so one gesture never buys twice.
    Purchase BuyBoost();

    int coins() const;
    int boostLevel() const;
    int price() const;  // of the boost at its current level
    int boostBullets() const;
    // The coins the last win of this run earned, and those of them the reward has not counted
    // in yet: the counters show coins() - uncounted() while coins fly.
    int lastWin() const { return lastWin_; }
    int uncounted() const { return uncounted_; }
    void countIn(int amount);
    void countAll() { uncounted_ = 0; }

    nlohmann::json dumpState() const override;

private:
    int lastWin_ = 0;
    int uncounted_ = 0;
    int wonAtLoad_ = -1;    // the scene load whose win was paid
    int givenAtLoad_ = -1;  // the scene load whose start got the boost bullets
    long long boughtAtFrame_ = -1;
};

}  // namespace game

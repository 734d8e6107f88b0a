/*
 * Pays wins, hands bought bullets to a level and sells the boost, reading and writing the player's
 * counts through AppData. The stored coins rise at once on a win, while uncounted_ remembers how
 * much the display still holds back. Repeated events are caught by remembering the scene load, or
 * for purchases the frame, in which the last one took effect.
 */
#include "game/economy/Wallet.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "game/app/AppData.h"

namespace game {

namespace {
UserData* user(const char* operation) {
    UserData* u = AppData::User();
    if (!u) engine::Log::error(fmt::format("Wallet.{} called before the data groups exist", operation));
    return u;
}
// Sums that cannot overflow however the data is set: every count stays within its stored range.
int addClamped(long long a, long long b, int max) { return static_cast<int>(std::clamp(a + b, 0LL, static_cast<long long>(max))); }
}  // namespace

int Wallet::coins() const { return AppData::User() ? AppData::User()->Coins.Value() : 0; }
int Wallet::boostLevel() const { return AppData::User() ? AppData::User()->BoostLevel.Value() : 1; }
int Wallet::boostBullets() const { return AppData::User() ? AppData::User()->BoostBullets.Value() : 0; }

// The base price applies at level 1: with the defaults level 3 costs 150 + 50 * 2 = 250. The
// product is taken in long long, so large settings reach the clamp instead of overflowing.
int Wallet::price() const {
    return addClamped(boostPrice, static_cast<long long>(boostPriceStep) * (boostLevel() - 1), UserData::MaxCoins);
}

nlohmann::json Wallet::dumpState() const {
    return {{"lastWin", lastWin_}, {"uncounted", uncounted_}, {"price", price()}};
}

// A negative amount counts as 0, and the remainder stops at 0, so counting in too much is
// harmless.
void Wallet::countIn(int amount) { uncounted_ = std::max(0, uncounted_ - std::max(0, amount)); }

void Wallet::LevelWon() {
    UserData* u = user("LevelWon");
    if (!u) return;
    const int load = engine::Engine::current().sceneLoadCount();
    if (wonAtLoad_ == load) return;
    wonAtLoad_ = load;
    const int left = bullets.get() ? std::max(0, bullets->Value()) : 0;
    if (!bullets.get()) engine::Log::warning("Wallet: no bullets variable; a win earns the coins of no bullet left");
    const int before = u->Coins.Value();
    const int after = addClamped(before, static_cast<long long>(coinsPerWin) + static_cast<long long>(coinsPerBulletLeft) * left,
                                 UserData::MaxCoins);
    // Taken after the clamp, so at the coin limit the reward shows what was really added, not what
    // the rule promised.
    lastWin_ = after - before;
    uncounted_ = lastWin_;
    u->Coins.Value(after);
}

void Wallet::GiveBoost() {
    UserData* u = user("GiveBoost");
    if (!u) return;
    const int load = engine::Engine::current().sceneLoadCount();
    if (givenAtLoad_ == load) return;
    givenAtLoad_ = load;
    const int extra = u->BoostBullets.Value();
    if (extra <= 0) return;  // nothing bought: nothing written, so a run without boosts stores as before
    // The bullets are added before the stored count is cleared, and without a variable neither
    // happens, so they are kept for later.
    if (engine::SharedInt* b = bullets.get()) b->Add(extra);
    else engine::Log::warning("Wallet: no bullets variable; the boost bullets stay for a level that has one");
    if (bullets.get()) u->BoostBullets.Value(0);
}

Wallet::Purchase Wallet::BuyBoost() {
    UserData* u = user("BuyBoost");
    if (!u) return Purchase::Ignored;
    engine::Engine& e = engine::Engine::current();
    if (e.sceneLoadPending()) {
        engine::Log::info("Wallet: a boost tap while the scene reloads is ignored");
        return Purchase::Ignored;
    }
    const long long frame = e.clock().frameCount;
    // The frame is recorded only by a successful purchase, so a refused tap does not block
    // another.
    if (boughtAtFrame_ == frame) return Purchase::Ignored;
    const int cost = price();
    // Also refused at the bullet limit, before any coin is spent.
    if (u->Coins.Value() < cost || u->BoostBullets.Value() >= UserData::MaxBoostBullets) return Purchase::Refused;
    boughtAtFrame_ = frame;
    // The coins go first: should the store refuse a write, the player has paid for what follows in
    // memory, never got a boost for nothing.
    u->Coins.Value(u->Coins.Value() - cost);
    u->BoostBullets.Value(u->BoostBullets.Value() + 1);
    u->BoostLevel.Value(std::min(u->BoostLevel.Value() + 1, UserData::MaxBoostLevel));
    return Purchase::Bought;
}

}  // namespace game

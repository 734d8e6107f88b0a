/*
 * Drives the coin displays, the boost offer and the falling reward coins from one shared Wallet.
 * After a win the Wallet holds coins already earned but still uncounted; CoinReward splits them
 * into falling bodies and counts each body's value in as it leaves, while CoinCounter polls the
 * difference, so the number climbs as coins arrive. The win must be paid before CoinReward is
 * enabled, since that is when it reads the uncounted sum. BoostOffer sells through the same Wallet
 * and plays a timed pulse or shake that ends in its rest look. Registration at the end describes
 * these types to the reflection system.
 */
#include "game/economy/EconomyWidgets.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/object/SceneObject.h"
#include "engine/physics2d/Physics2D.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Time.h"
#include "game/app/AppData.h"

namespace game {

namespace {
constexpr float kPi = 3.14159265f;
}  // namespace

// --- PanelSlot --------------------------------------------------------------------------------

void PanelSlot::onCreated() {
    engine::SceneObject* tree = panel.get();
    if (!tree) {
        // A slot with no template logs its path and stays empty; the rest of the screen is not
        // affected.
        engine::Log::error("PanelSlot " + object().path() + ": no panel template");
        return;
    }
    engine::instantiate(*tree, &object());
}

// --- CoinCounter ------------------------------------------------------------------------------

void CoinCounter::onEnabled() {
    // No coin count can be -1, since show() clamps at 0, so the first show() after enabling writes
    // the label even if the count is the one shown before.
    shown_ = -1;
    show();
}

void CoinCounter::onUpdate() { show(); }

// Called every frame, so it compares before touching the text. With 400 coins of which 125 are
// uncounted it shows 275, and each countIn() on the wallet raises that. The clamp keeps the label
// at 0 when more is uncounted than the player now holds.
void CoinCounter::show() {
    const Wallet* w = wallet.get();
    const int coins = w ? std::max(0, w->coins() - w->uncounted()) : 0;
    if (coins == shown_) return;
    shown_ = coins;
    if (engine::Text* t = label.get()) t->setText(std::to_string(coins));
}

// --- BoostOffer -------------------------------------------------------------------------------

void BoostOffer::onEnabled() {
    // The rest look is read anew at every enabling, so a move or recolour made while disabled is
    // kept. It has to be read before any feedback starts, because settle() and both animations
    // work from these values.
    restPosition_ = object().localPosition();
    restScale_ = object().localScale();
    if (engine::Graphic* g = flash.get()) restColor_ = g->color;
    if (LocalizedText* t = title.get()) restKey_ = t->LocaleKey();
    resting_ = true;
    refused_ = bought_ = 0;
    refresh();
}

// Ends feedback cut short by disabling. Without it the next onEnabled() would take a half-shaken
// position or a refusal's colour for the rest look.
void BoostOffer::onDisabled() { settle(); }

// Copies the wallet's numbers to the widgets. It runs on enabling and after a purchase, not every
// frame, so a change made elsewhere shows at the next of those.
void BoostOffer::refresh() {
    const Wallet* w = wallet.get();
    if (!w) {
        engine::Log::warning("BoostOffer " + object().path() + ": no wallet; the offer shows nothing");
        return;
    }
    if (StartBoostItem* i = item.get()) {
        i->SetBoostLevel(w->boostLevel());
        i->SetBoostPrice(w->price());
    }
    const int waiting = w->boostBullets();
    if (engine::SceneObject* b = badge.get()) b->SetActive(waiting > 0);
    if (engine::Text* t = badgeLabel.get()) t->setText("+" + std::to_string(waiting));
}

// Back to the look at rest: position, scale, colour and title as they were when enabled.
void BoostOffer::settle() {
    // At rest there is nothing to undo, and returning here keeps onDisabled() from writing old
    // values over a position something else has set meanwhile.
    if (resting_) return;
    resting_ = true;
    refused_ = bought_ = 0;
    object().setLocalPosition(restPosition_);
    object().setLocalScale(restScale_);
    if (engine::Graphic* g = flash.get()) g->setColor(restColor_);
    // The key is changed back only if another one is showing, so the end of a purchase's pulse,
    // which leaves the title alone, does not set it again.
    if (LocalizedText* t = title.get(); t && !restKey_.empty() && t->LocaleKey() != restKey_) t->ChangeKey(restKey_);
}

void BoostOffer::Buy() {
    Wallet* w = wallet.get();
    if (!w) {
        engine::Log::warning("BoostOffer " + object().path() + ": no wallet; the tap buys nothing");
        return;
    }
    const Wallet::Purchase p = w->BuyBoost();
    // An ignored tap returns before settle(), so feedback from an earlier tap plays on
    // undisturbed.
    if (p == Wallet::Purchase::Ignored) return;
    // Ends earlier feedback before starting the new one, so at most one of the two timers runs.
    // resting_ is cleared after this call because settle() sets it.
    settle();
    resting_ = false;
    if (p == Wallet::Purchase::Bought) {
        bought_ = feedbackSeconds;
        refresh();
        // Invoked after refresh(), so a handler finds the offer already showing the new level,
        // price and badge.
        onBought.invoke();
    } else {
        refused_ = feedbackSeconds;
        if (engine::Graphic* g = flash.get()) g->setColor(flashColor);
        if (LocalizedText* t = title.get(); t && !refusedKey.empty()) t->ChangeKey(refusedKey);
        onRefused.invoke();
    }
}

// Runs the one active timer down to exactly 0 and then settles. The offsets are computed from the
// stored rest values rather than added to the current ones, so no error builds up over the frames.
void BoostOffer::onUpdate() {
    if (resting_) return;
    const float dt = static_cast<float>(engine::Time::deltaTime());
    if (refused_ > 0) {
        refused_ = std::max(0.0f, refused_ - dt);
        // Three swings that die away, over the feedback time.
        const float f = 1 - refused_ / feedbackSeconds;
        // The sine makes three full swings as f goes from 0 to 1, and (1 - f) shrinks them. With
        // the defaults, 0.4125 s left gives f = 1/12, the first peak: 18 * 11/12 = 16.5 units to
        // the right.
        const float dx = shakeDistance * (1 - f) * std::sin(f * 6 * kPi);
        object().setLocalPosition(restPosition_ + engine::Vec3(dx, 0, 0));
        // The title tells why for a little longer than the shake lasts.
        if (refused_ == 0) settle();
    } else if (bought_ > 0) {
        bought_ = std::max(0.0f, bought_ - dt);
        const float f = 1 - bought_ / feedbackSeconds;
        // Half a sine wave: the scale grows to 1.12 times the rest scale at half time and is back
        // at 1 when the timer ends.
        object().setLocalScale(restScale_ * (1 + 0.12f * std::sin(f * kPi)));
        if (bought_ == 0) settle();
    }
}

// --- CoinReward -------------------------------------------------------------------------------

void CoinReward::onEnabled() {
    Wallet* w = wallet.get();
    valueLeft_ = w ? w->uncounted() : 0;
    // Rounds up, so a remainder gets a coin of its own, then caps the number. With coinValue 10
    // and maxCoins 20, 125 coins give 13 bodies, the last worth 5; 225 would need 23 and get 20,
    // the last worth 35.
    toDrop_ = valueLeft_ > 0 ? std::min(maxCoins, (valueLeft_ + coinValue - 1) / std::max(1, coinValue)) : 0;
    dropped_ = landed_ = collected_ = 0;
    const int level = AppData::User() ? AppData::User()->Level.Value() : 1;
    // The same seed and level give the same sequence of drop places and velocities. The unsigned
    // 64-bit arithmetic wraps without harm, even for a negative seed.
    random_.reseed(static_cast<std::uint64_t>(seed) * 1000003u + static_cast<std::uint64_t>(level));
    shownAt_ = engine::Time::time();
    if (LocalizedText* t = wonLabel.get()) {
        const int won = w ? w->lastWin() : 0;
        // The key stays the same; setting it again passes the function that fills in the token.
        // won is captured by value, so the function does not depend on this call's locals.
        t->ChangeKey(t->LocaleKey(), [won](const std::string& s) { return replaceToken(s, "{COINS}", std::to_string(won)); });
    }
    placeCounter();
}

void CoinReward::onDisabled() {
    // Bodies and images hang under other objects, world and view, so disabling this component
    // would not take them along; they are destroyed here.
    for (auto& c : coins_) {
        if (engine::SceneObject* b = c.body.get()) engine::destroy(b);
        if (engine::SceneObject* i = c.image.get()) engine::destroy(i);
    }
    coins_.clear();
    toDrop_ = 0;
    // Coins still falling or not yet dropped are counted at once, so the counter shows the whole
    // sum when the panel closes early.
    if (Wallet* w = wallet.get()) w->countAll();
}

// Turns the counter's place on screen into metres of the coins' world: screen to the view's UI
// units, then divided by unitsPerMetre. A centre 400 pixels right of the origin at scale 2 is 200
// units, or 2 metres at 100 units per metre. With either rectangle unset it gives the world's
// origin.
engine::Vec2 CoinReward::counterAt() const {
    const engine::UiRect* r = counterRect.get();
    const engine::UiRect* v = view.get();
    if (!r || !v) return {0, 0};
    const engine::UiSpace space = v->space();
    const engine::Vec2 local = (r->screenRect().center() - space.origin) / space.scale;
    return local / unitsPerMetre;
}

// Repeated every frame because the layout can move counterRect. The position is written only when
// it differs, and z is kept.
void CoinReward::placeCounter() {
    engine::SceneObject* c = counter.get();
    if (!c) return;
    const engine::Vec2 at = counterAt();
    const engine::Vec3 p = c->position();
    if (p.x != at.x || p.y != at.y) c->setPosition(engine::Vec3(at.x, at.y, p.z));
}

// Called in a loop by onUpdate(), so a long frame catches up: with the defaults coins are due at
// 0.45, 0.54 and 0.63 s, and a first update at 0.65 s drops three. Each call must lower toDrop_ or
// set it to 0, or that loop would not end.
void CoinReward::drop(double now) {
    engine::SceneObject* tree = coin.get();
    engine::SceneObject* parent = world.get();
    engine::SceneObject* proto = coinImage.get();
    engine::UiRect* v = view.get();
    if (!tree || !parent || !proto || !v) {
        engine::Log::warning("CoinReward " + object().path() + ": needs coin, world, coinImage and view; no coins fall");
        toDrop_ = 0;
        // With no bodies to carry the value, the win is counted in at once; otherwise the counter
        // would stay short of it.
        if (Wallet* w = wallet.get()) w->countAll();
        return;
    }
    Coin c;
    // The last coin carries what is left, so the coins counted in add up to the win.
    c.value = toDrop_ == 1 ? valueLeft_ : std::min(coinValue, valueLeft_);
    valueLeft_ -= c.value;
    --toDrop_;
    const float x = dropFrom.x + dropWidth * random_.unit();
    // Successive coins start at three heights in turn, 10.4, 11.0 and 11.6 metres by default, so
    // neighbours in time are not level with each other.
    const float y = dropFrom.y + 0.6f * static_cast<float>(dropped_ % 3);
    engine::SceneObject* body = engine::instantiate(*tree, parent);
    body->setPosition(engine::Vec3(x, y, 0));
    if (auto* b = body->getComponent<engine::Body2D>()) b->setVelocity({random_.range(-1.5f, 1.5f), random_.range(-2.0f, 0.0f)});
    engine::SceneObject* image = engine::instantiate(*proto, &v->object());
    image->SetActive(true);
    c.body = body;
    c.image = image;
    c.droppedAt = now;
    coins_.push_back(c);
    ++dropped_;
}

// Draws the physics: each image takes its body's place, metres times unitsPerMetre, the reverse of
// the last step in counterAt(), and its rotation. It runs after onUpdate() has removed finished
// coins.
void CoinReward::follow() {
    for (auto& c : coins_) {
        engine::SceneObject* b = c.body.get();
        engine::SceneObject* i = c.image.get();
        if (!b || !i) continue;
        const engine::Vec3 p = b->position();
        i->setLocalPosition(engine::Vec3(p.x * unitsPerMetre, p.y * unitsPerMetre, 0));
        i->setLocalRotation(b->rotation());
    }
}

void CoinReward::onUpdate() {
    const double now = engine::Time::time();
    placeCounter();
    while (toDrop_ > 0 && now >= shownAt_ + firstDrop + dropInterval * dropped_) drop(now);
    for (std::size_t i = 0; i < coins_.size();) {
        Coin& c = coins_[i];
        // A body destroyed elsewhere can no longer reach the counter, so its coin is counted here.
        // finish() erases entry i and the next coin moves into its place, hence no ++i; c must not
        // be used after the call.
        if (!c.body.get()) {
            finish(i);
            continue;
        }
        // Flight starts restSeconds after landing or fallSeconds after the drop, whichever is
        // first. A coin dropped at 2.0 s that lands at 3.0 leaves at 3.35; one that lands at 3.4
        // leaves at 3.6, its rest cut short.
        if (c.flyingSince < 0 && ((c.landedAt >= 0 && now >= c.landedAt + restSeconds) || now >= c.droppedAt + fallSeconds))
            c.flyingSince = now;
        // The time limit for a coin the trigger does not report, so its value still gets counted.
        if (c.flyingSince >= 0 && now >= c.flyingSince + flySeconds) {
            finish(i);
            continue;
        }
        ++i;
    }
    follow();
}

// Sets velocities in the physics step, while onUpdate() decides who flies. The target is read anew
// each step, so coins follow a counter that moves.
void CoinReward::onFixedUpdate() {
    const engine::Vec2 target = counterAt();
    for (auto& c : coins_) {
        if (c.flyingSince < 0) continue;
        engine::SceneObject* o = c.body.get();
        auto* b = o ? o->getComponent<engine::Body2D>() : nullptr;
        if (!b) continue;
        const engine::Vec3 p = o->position();
        const engine::Vec2 to = target - engine::Vec2(p.x, p.y);
        const float d = glm::length(to);
        // Steered every step, which also cancels gravity while it flies.
        b->setVelocity(d > 1e-4f ? to / d * flySpeed : engine::Vec2(0));
    }
}

// Only the first contact sets landedAt, so a coin that bounces does not start its rest again or
// count twice.
void CoinReward::Landed(engine::SceneObject* coinObject) {
    const double now = engine::Time::time();
    for (auto& c : coins_)
        if (c.body.get() == coinObject && c.landedAt < 0) {
            c.landedAt = now;
            ++landed_;
        }
}

// finish() removes the coin from the list, so a second report of the same body matches nothing and
// its value counts once. The return is needed because the index is stale after the erase.
void CoinReward::Collect(engine::SceneObject* coinObject) {
    for (std::size_t i = 0; i < coins_.size(); ++i)
        if (coins_[i].body.get() == coinObject) {
            ++collected_;
            finish(i);
            return;
        }
}

nlohmann::json CoinReward::dumpState() const {
    // Coins that end by time limit or by a lost body are not in "collected", so it can stay below
    // "dropped" even when "left" is 0.
    return {{"dropped", dropped_}, {"landed", landed_}, {"collected", collected_}, {"left", coinsLeft()}};
}

// Counts a coin in and lets it go; the last one counts in whatever rounding left.
void CoinReward::finish(std::size_t index) {
    // Copied because the erase below invalidates the element. The entry goes before the objects
    // are destroyed, and the emptiness test at the end must see the list without it.
    Coin c = coins_[index];
    coins_.erase(coins_.begin() + static_cast<std::ptrdiff_t>(index));
    if (engine::SceneObject* b = c.body.get()) engine::destroy(b);
    if (engine::SceneObject* i = c.image.get()) engine::destroy(i);
    if (Wallet* w = wallet.get()) {
        w->countIn(c.value);
        if (coins_.empty() && toDrop_ == 0) w->countAll();
    }
}

}  // namespace game

namespace game {

void registerEconomyTypes() {
    using engine::reflect;
    // LevelWon and GiveBoost are exposed for events to call. BuyBoost is not; a tap reaches it
    // through BoostOffer::Buy, which needs its result.
    reflect<Wallet>("Wallet")
        .base<engine::Asset>()
        .field("bullets", &Wallet::bullets).tooltip("Bullets left when a level is won; a bought boost adds to it.")
        .field("coinsPerWin", &Wallet::coinsPerWin).atLeast(0).unit("coins").tooltip("Coins every win earns.")
        .field("coinsPerBulletLeft", &Wallet::coinsPerBulletLeft).atLeast(0).unit("coins")
        .tooltip("Coins a win earns for each bullet not fired.")
        .field("boostPrice", &Wallet::boostPrice).atLeast(0).unit("coins").tooltip("Price of the boost at its level 1.")
        .field("boostPriceStep", &Wallet::boostPriceStep).atLeast(0).unit("coins")
        .tooltip("Added to the boost's price by each level it gains.")
        .method("LevelWon", &Wallet::LevelWon)
        .method("GiveBoost", &Wallet::GiveBoost);
    reflect<PanelSlot>("PanelSlot")
        .base<engine::Component>()
        .field("panel", &PanelSlot::panel).tooltip("The panel template copied under this object when it is first made.");
    reflect<CoinCounter>("CoinCounter")
        .base<engine::Component>()
        .field("label", &CoinCounter::label).tooltip("Text that shows the coins.")
        .field("wallet", &CoinCounter::wallet).tooltip("Where the coins are read.");
    // feedbackSeconds must stay above 0 because onUpdate() divides by it.
    reflect<BoostOffer>("BoostOffer")
        .base<engine::Component>()
        .field("item", &BoostOffer::item).tooltip("Shows the boost's level and price.")
        .field("wallet", &BoostOffer::wallet).tooltip("Sells the boost.")
        .field("flash", &BoostOffer::flash).tooltip("Tinted with flashColor while a refusal shows.")
        .field("flashColor", &BoostOffer::flashColor)
        .field("title", &BoostOffer::title).tooltip("Shows refusedKey while a refusal shows.")
        .field("refusedKey", &BoostOffer::refusedKey)
        .field("badge", &BoostOffer::badge).tooltip("Shown while bought bullets wait for the next level.")
        .field("badgeLabel", &BoostOffer::badgeLabel).tooltip("Shows +N, the bullets waiting.")
        .field("feedbackSeconds", &BoostOffer::feedbackSeconds).above(0).unit("seconds")
        .tooltip("How long a purchase's pulse and a refusal's shake last.")
        .field("shakeDistance", &BoostOffer::shakeDistance).atLeast(0).unit("UI units")
        .field("onBought", &BoostOffer::onBought).tooltip("Invoked after a purchase (a sound, say).")
        .field("onRefused", &BoostOffer::onRefused).tooltip("Invoked after a refused tap (a sound, say).")
        .method("Buy", &BoostOffer::Buy);
    // coinValue and unitsPerMetre are divisors in the code above, hence above(0) where the times
    // and widths may be 0.
    reflect<CoinReward>("CoinReward")
        .base<engine::Component>()
        .field("wallet", &CoinReward::wallet).tooltip("The win whose coins fall.")
        .field("coin", &CoinReward::coin).tooltip("A coin's 2D body, copied under world for each coin.")
        .field("coinImage", &CoinReward::coinImage).tooltip("An inactive UI object copied under view for each coin.")
        .field("world", &CoinReward::world).tooltip("Parent of the coins' bodies; stands at the origin.")
        .field("view", &CoinReward::view).tooltip("Parent of the coins' images; its pivot is the world's origin.")
        .field("counter", &CoinReward::counter).tooltip("The trigger the coins fly into; placed over counterRect.")
        .field("counterRect", &CoinReward::counterRect)
        .field("wonLabel", &CoinReward::wonLabel).tooltip("Its translation's {COINS} becomes the coins won.")
        .field("coinValue", &CoinReward::coinValue).above(0).unit("coins").tooltip("Coins each falling coin stands for.")
        .field("maxCoins", &CoinReward::maxCoins).atLeast(0)
        .field("seed", &CoinReward::seed).tooltip("With the level, where the coins drop.")
        .field("unitsPerMetre", &CoinReward::unitsPerMetre).above(0).unit("UI units")
        .field("firstDrop", &CoinReward::firstDrop).atLeast(0).unit("seconds")
        .field("dropInterval", &CoinReward::dropInterval).atLeast(0).unit("seconds")
        .field("dropFrom", &CoinReward::dropFrom).unit("metres")
        .field("dropWidth", &CoinReward::dropWidth).atLeast(0).unit("metres")
        .field("restSeconds", &CoinReward::restSeconds).atLeast(0).unit("seconds")
        .field("fallSeconds", &CoinReward::fallSeconds).atLeast(0).unit("seconds")
        .field("flySpeed", &CoinReward::flySpeed).above(0).unit("metres per second")
        .field("flySeconds", &CoinReward::flySeconds).atLeast(0).unit("seconds")
        .method("Landed", &CoinReward::Landed)
        .method("Collect", &CoinReward::Collect);
}

}  // namespace game

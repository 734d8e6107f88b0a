#pragma once
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/data/Reflection.h"
#include "engine/data/TemplateRef.h"
#include "engine/object/Component.h"
#include "engine/object/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"
#include "game/economy/Wallet.h"
#include "game/ui/HudWidgets.h"
#include "game/ui/LocalizedText.h"

namespace game {

// Puts a copy of a panel template under its object when the object is first made, so that a
// screen carries a panel that lives in a file of its own with one entry.
class PanelSlot : public engine::Component {
public:
    engine::TemplateRef panel;

protected:
    void onCreated() override;
};

// Shows the player's coins, less those the reward has still to count in.
class CoinCounter : public engine::Component {
public:
    engine::Ref<engine::Text> label;
    engine::Ref<Wallet> wallet;

protected:
    void onEnabled() override;
    void onUpdate() override;

private:
    void show();
    int shown_ = -1;
};

// The extra-bullet boost on the start screen: its level and price through a StartBoostItem, a
// tap buys it (Buy) or is refused with a shake and a flash of the price; the bought bullets
// waiting for the next level are shown in a badge.
class BoostOffer : public engine::Component {
public:
    engine::Ref<StartBoostItem> item;
    engine::Ref<Wallet> wallet;
    engine::Ref<engine::Graphic> flash;            // tinted by a refusal
    engine::Color flashColor{1, 0.3f, 0.3f, 1};
    engine::Ref<LocalizedText> title;              // shows refusedKey for a while after a refusal
    std::string refusedKey = "NotEnoughCoins";
    engine::Ref<engine::SceneObject> badge;        // shown while bought bullets wait
    engine::Ref<engine::Text> badgeLabel;          // "+N"
    float feedbackSeconds = 0.45f;                 // seconds of game time
    float shakeDistance = 18;                      // UI units
    engine::CallbackList<> onBought;
    engine::CallbackList<> onRefused;

    void Buy();

protected:
    void onEnabled() override;
    void onDisabled() override;
    void onUpdate() override;

private:
    void refresh();
    void settle();
    float refused_ = 0;  // seconds of refusal feedback left
    float bought_ = 0;   // seconds of the purchase's pulse left
    engine::Color restColor_{1, 1, 1, 1};
    std::string restKey_;
    engine::Vec3 restPosition_{0};
    engine::Vec3 restScale_{1};
    bool resting_ = true;
};

// The coins of a win falling in the 2D world onto a tray and flying into the coin counter. Each
// falling coin stands for coinValue coins; what the physics does is data: the coin template's
// body and collider, the tray's contact observer (a sound as a coin lands, Landed), the counter's
// trigger observer (Collect). Seeded, so a run repeats.
class CoinReward : public engine::Component {
public:
    engine::Ref<Wallet> wallet;
    engine::TemplateRef coin;                   // a 2D body tagged as the observers expect
    engine::Ref<engine::SceneObject> coinImage;  // an inactive UI object copied for each coin
    engine::Ref<engine::SceneObject> world;      // parent of the coins' bodies, at the origin
    engine::Ref<engine::UiRect> view;            // the images' parent; a metre from its pivot is unitsPerMetre
    engine::Ref<engine::SceneObject> counter;    // the trigger the coins fly into; follows counterRect
    engine::Ref<engine::UiRect> counterRect;
    engine::Ref<LocalizedText> wonLabel;         // "{COINS}" becomes the coins won
    int coinValue = 10;          // coins
    int maxCoins = 20;
    int seed = 7;
    float unitsPerMetre = 100;   // UI units
    float firstDrop = 0.45f;     // seconds after the panel shows
    float dropInterval = 0.09f;  // seconds
    engine::Vec2 dropFrom{-3.2f, 10.4f};  // metres: the left end of the line coins drop from
    float dropWidth = 5.2f;      // metres
    float restSeconds = 0.35f;   // on the tray before flying
    float fallSeconds = 1.6f;    // a coin that has not landed by then flies anyway
    float flySpeed = 11;         // metres per second
    float flySeconds = 2;        // a coin still flying then is counted in where it is

    // Bound to the tray's contact observer.
    void Landed(engine::SceneObject* coinObject);
    // Bound to the counter's trigger observer.
    void Collect(engine::SceneObject* coinObject);

    int coinsLeft() const { return static_cast<int>(coins_.size()) + toDrop_; }
    nlohmann::json dumpState() const override;

protected:
    void onEnabled() override;
    void onDisabled() override;
    void onUpdate() override;
    void onFixedUpdate() override;

private:
    struct Coin {
        engine::Ref<engine::SceneObject> body, image;
        int value = 0;
        double droppedAt = 0, landedAt = -1, flyingSince = -1;
    };
    void drop(double now);
    void follow();
    void placeCounter();
    void finish(std::size_t index);
    engine::Vec2 counterAt() const;

    std::vector<Coin> coins_;
    engine::RandomGenerator random_;
    int toDrop_ = 0;
    int valueLeft_ = 0;
    double shownAt_ = 0;
    int dropped_ = 0;
    int landed_ = 0;     // coins the tray's observer reported, this showing
    int collected_ = 0;  // coins the counter's trigger took in, this showing
};

void registerEconomyTypes();

}  // namespace game

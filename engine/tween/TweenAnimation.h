#pragma once
#include <cstdint>

#include "engine/core/Math.h"
#include "engine/data/Reflection.h"
#include "engine/object/Component.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

namespace engine {

enum class TweenAnimationType {
    Move = 0,       // a UI rectangle's anchored position, or else the local position
    LocalMove = 1,  // the local position
    Scale = 2,
    Color = 3,
    Fade = 4,       // alpha
};

// A tween set up in data on an object: what to animate, to which value, for how long, with which
// ease and delay. It makes its tween when first needed (playing at start when autoPlay is set), and
// Rewind, Play and Restart drive that tween; with autoKill off it survives completion, so it can be
// rewound and played again any number of times.
class TweenAnimation : public Component {
public:
    TweenAnimationType animationType = TweenAnimationType::Move;
    Vec3 endValue{0};     // position or scale; for Fade, x is the alpha
    Color endColor{1, 1, 1, 1};
    float duration = 1;   // seconds of game time
    float delay = 0;      // seconds before it starts
    Ease easeType = Ease::OutQuad;
    int loops = 1;        // -1 loops for ever
    LoopType loopType = LoopType::Restart;
    bool isRelative = false;  // the end value is added to the start value
    bool autoPlay = true;
    bool autoKill = true;
    bool isRecyclable = false;
    CallbackList<> onComplete;

    void Play();
    void Pause();
    void Rewind();
    void Restart();
    void Complete();
    // The tween behind it, made now if there is none; null with no tween subsystem.
    Tween* tween();
    bool hasTween() const;

    nlohmann::json dumpState() const override;

protected:
    void onStart() override;
    void onDestroyed() override;

private:
    std::uint64_t tweenId_ = 0;
};

}  // namespace engine

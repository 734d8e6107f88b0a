#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/object/Object.h"
#include "engine/runtime/Subsystem.h"
#include "engine/tween/Ease.h"

namespace engine {

class SceneObject;

// What a tween animates on its object.
enum class TweenProperty {
    LocalPosition = 0,     // the transform's local position
    Position = 1,          // the world position
    AnchoredPosition = 2,  // the UI rectangle's anchored position (x, y)
    Scale = 3,             // the local scale
    Color = 4,             // the colour of the object's graphic (image, text) or drawable
    Alpha = 5,             // that colour's alpha alone
};

enum class LoopType { Restart = 0, Yoyo = 1 };

// One tween: from the property's value when it starts (after its delay) to `end`, over `duration`
// seconds of game time, eased. It is owned by the tween subsystem; a pointer to it stays valid until
// it is killed. By default a tween kills itself when it completes; with autoKill off it stays, and
// can be rewound and played again. A killed recyclable tween goes back to the pool and may come
// back as another tween (its id() changes then).
class Tween {
public:
    // --- set-up (chainable) ---------------------------------------------------------------
    Tween& setDelay(float seconds) { delay_ = seconds; return *this; }
    Tween& setEase(Ease ease) { ease_ = ease; return *this; }
    Tween& setLoops(int loops, LoopType type = LoopType::Restart) { loops_ = loops; loopType_ = type; return *this; }
    Tween& setAutoKill(bool autoKill) { autoKill_ = autoKill; return *this; }
    Tween& setRecyclable(bool recyclable) { recyclable_ = recyclable; return *this; }
    Tween& setRelative(bool relative) { relative_ = relative; return *this; }
    Tween& onComplete(std::function<void()> fn) { onComplete_ = std::move(fn); return *this; }

    // --- control --------------------------------------------------------------------------
    void Play();
    void Pause();
    // Back to the start, paused: the property shows its start value again (once it had started).
    void Rewind();
    void Restart();  // Rewind, then Play
    // Jumps to the end; a completed auto-kill tween is killed.
    void Complete();
    void Kill();

    bool isPlaying() const { return playing_ && !killed_; }
    bool isComplete() const { return complete_; }
    bool isActive() const { return !killed_; }
    bool autoKill() const { return autoKill_; }
    bool recyclable() const { return recyclable_; }
    float delay() const { return delay_; }
    float duration() const { return duration_; }
    // Seconds since the start, delay included.
    float elapsed() const { return static_cast<float>(elapsed_); }
    std::uint64_t id() const { return id_; }
    SceneObject* target() const;
    TweenProperty property() const { return property_; }

private:
    friend class TweenSubsystem;
    void reset(SceneObject* target, TweenProperty property, Vec4 end, float duration);
    void advance(double dt);
    void applyAt(double elapsed);
    Vec4 read() const;
    void write(const Vec4& v);
    void finish();

    Ref<SceneObject> target_;
    TweenProperty property_ = TweenProperty::LocalPosition;
    Vec4 start_{0}, end_{0}, endGiven_{0};
    float duration_ = 1, delay_ = 0;
    double elapsed_ = 0;  // double: frame steps add up without drifting past an end
    Ease ease_ = Ease::OutQuad;
    int loops_ = 1;
    LoopType loopType_ = LoopType::Restart;
    bool autoKill_ = true, recyclable_ = false, relative_ = false;
    bool onUi_ = false;  // its target is a UI rectangle: it runs on real time
    bool playing_ = false, complete_ = false, killed_ = false, started_ = false;
    std::function<void()> onComplete_;
    std::uint64_t id_ = 0;
};

// Runs the tweens after the components' frame updates.
class TweenSubsystem : public Subsystem {
public:
    std::string name() const override { return "tween"; }
    void update(Engine& engine) override;
    void shutdown(Engine& engine) override;
    nlohmann::json dump() const override;

    // A new tween, playing, on `target`.
    Tween& to(SceneObject* target, TweenProperty property, Vec4 end, float duration);
    // Steps every playing tween by `dt` seconds, and those on UI rectangles by `uiDt` (update
    // steps them by the frame's game time and its unscaled time: a slowed moment slows the scene,
    // not the screens over it).
    void advance(double dt);
    void advance(double dt, double uiDt);
    std::size_t activeCount() const;
    std::size_t pooledCount() const { return pool_.size(); }
    // The live tween with this id, or null once it was killed and cleared away (or recycled).
    Tween* find(std::uint64_t id) const;
    // Kills every tween on `target`.
    void killAll(SceneObject* target);

    // The running engine's, or null.
    static TweenSubsystem* current();

private:
    std::vector<std::unique_ptr<Tween>> tweens_;
    std::vector<std::unique_ptr<Tween>> pool_;
    std::uint64_t nextId_ = 1;
    long long completed_ = 0;
};

}  // namespace engine

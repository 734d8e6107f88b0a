#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Signal.h"
#include "engine/runtime/Subsystem.h"

namespace engine {

// One change of the primary pointer (mouse button 0 or the first touch), in screen pixels with the
// origin at the lower left. A window's mouse and touch and the headless runner's scripted timeline
// both produce these, so the game cannot tell them apart.
//
// Cancel ends a press that will never be released: the platform lost the pointer (the window's
// focus went, the system took the touch over). The pointer is no longer held, but nothing was
// released, so nothing that acts on a release (a shot, a click) happens.
struct PointerEvent {
    enum class Kind { Down, Move, Up, Cancel };
    Kind kind = Kind::Move;
    Vec2 position{0, 0};
};

const char* pointerKindName(PointerEvent::Kind kind);

// The pointer's state for game code, as of the start of the current frame. Queued events are
// applied at the very start of a frame, in order, and each is handed to the pointer listeners (the
// UI's hit testing) as it is applied.
class InputSubsystem : public Subsystem {
public:
    // Pointer axes are the frame's movement in pixels times this factor, the usual mouse
    // sensitivity of desktop input managers (a 10 px drag reads as an axis value of 1).
    static constexpr float kAxisPerPixel = 0.1f;

    std::string name() const override { return "input"; }
    void beginFrame(Engine& engine) override;
    nlohmann::json dump() const override;

    void push(const PointerEvent& e) { queued_.push_back({e, nullptr}); }
    // Runs `action` in turn with the queued pointer events (a scripted command between a press
    // and a release stays between them).
    void pushAction(std::function<void()> action) { queued_.push_back({{}, std::move(action)}); }

    bool held() const { return held_; }
    bool pressedThisFrame() const { return pressed_; }
    bool releasedThisFrame() const { return released_; }
    Vec2 position() const { return position_; }
    Vec2 frameDelta() const { return delta_; }
    long long eventCount() const { return applied_; }

    // Called with each pointer event as it is applied, under engine::Signal's rules.
    [[nodiscard]] Subscription subscribePointer(std::function<void(const PointerEvent&)> listener) {
        return pointerListeners_.subscribe(std::move(listener));
    }

    // Work a frame's start hands to others: the scripted timeline releases its entries here.
    using FrameSource = std::function<void(Engine&, InputSubsystem&)>;
    void setFrameSource(FrameSource source) { source_ = std::move(source); }

private:
    void apply(const PointerEvent& e);

    struct Queued {
        PointerEvent event;
        std::function<void()> action;
    };
    std::vector<Queued> queued_;
    Signal<const PointerEvent&> pointerListeners_;
    FrameSource source_;
    bool held_ = false, pressed_ = false, released_ = false;
    Vec2 position_{0, 0}, delta_{0, 0};
    long long applied_ = 0;
};

// What game code reads, named as input managers usually name it. With no input subsystem (a bare
// engine in a test) the pointer reads as never pressed.
class Input {
public:
    static bool GetMouseButton(int button);      // held
    static bool GetMouseButtonDown(int button);  // pressed during this frame
    static bool GetMouseButtonUp(int button);    // released during this frame
    static Vec2 mousePosition();
    // "Mouse X" and "Mouse Y": the pointer's movement this frame; any other name reads 0 with a warning.
    static float GetAxis(const std::string& name);
    static InputSubsystem* subsystem();
};

}  // namespace engine

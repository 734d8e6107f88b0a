#include "engine/input/Input.h"

#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"

namespace engine {

const char* pointerKindName(PointerEvent::Kind kind) {
    switch (kind) {
        case PointerEvent::Kind::Down: return "down";
        case PointerEvent::Kind::Move: return "move";
        case PointerEvent::Kind::Up: return "up";
        case PointerEvent::Kind::Cancel: return "cancel";
    }
    return "move";
}

void InputSubsystem::beginFrame(Engine& engine) {
    pressed_ = released_ = false;
    delta_ = Vec2(0, 0);
    // Runs before the queue is taken, so what the source pushes is applied in this same frame.
    if (source_) source_(engine, *this);
    // Listeners may queue more (a test pressing twice); those wait for the next frame.
    std::vector<Queued> events = std::move(queued_);
    // A moved-from vector has no guaranteed content; clearing it makes sure no event is applied
    // twice.
    queued_.clear();
    for (const Queued& q : events) {
        if (q.action) q.action();
        else apply(q.event);
    }
}

void InputSubsystem::apply(const PointerEvent& e) {
    ++applied_;
    switch (e.kind) {
        case PointerEvent::Kind::Down:
            // A touch lands where it lands: the jump to it is not movement, nor is a mouse's way to
            // the press within the same frame (the axes are read while the button is held).
            position_ = e.position;
            if (!held_) {
                pressed_ = true;
                delta_ = Vec2(0, 0);
            }
            held_ = true;
            break;
        case PointerEvent::Kind::Move:
            delta_ += e.position - position_;
            position_ = e.position;
            break;
        case PointerEvent::Kind::Up:
            delta_ += e.position - position_;
            position_ = e.position;
            if (held_) released_ = true;
            held_ = false;
            break;
        case PointerEvent::Kind::Cancel:
            // Where a lost pointer was last seen is where it stays: its end is no movement.
            held_ = false;
            break;
    }
    pointerListeners_.emit(e);
}

nlohmann::json InputSubsystem::dump() const {
    return {{"held", held_}, {"position", {position_.x, position_.y}}, {"events", applied_}};
}

InputSubsystem* Input::subsystem() {
    if (!Engine::exists()) return nullptr;
    return Engine::current().subsystem<InputSubsystem>();
}

// Only button 0 exists here; any other reads as false, with no warning.
bool Input::GetMouseButton(int button) {
    auto* in = subsystem();
    return button == 0 && in && in->held();
}
bool Input::GetMouseButtonDown(int button) {
    auto* in = subsystem();
    return button == 0 && in && in->pressedThisFrame();
}
bool Input::GetMouseButtonUp(int button) {
    auto* in = subsystem();
    return button == 0 && in && in->releasedThisFrame();
}
Vec2 Input::mousePosition() {
    auto* in = subsystem();
    return in ? in->position() : Vec2(0, 0);
}

float Input::GetAxis(const std::string& name) {
    auto* in = subsystem();
    if (name == "Mouse X") return in ? in->frameDelta().x * InputSubsystem::kAxisPerPixel : 0.f;
    if (name == "Mouse Y") return in ? in->frameDelta().y * InputSubsystem::kAxisPerPixel : 0.f;
    Log::warning("no input axis \"" + name + "\"; it reads 0");
    return 0.f;
}

}  // namespace engine

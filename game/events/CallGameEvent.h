#pragma once
#include "engine/data/Reflection.h"
#include "engine/object/Component.h"

namespace game {

// Invokes a callback list at one chosen moment of its component's life.
class CallGameEvent : public engine::Component {
public:
    enum class CallOn : int { Created = 0, FirstFrame = 1, Destroyed = 2, Enabled = 3, Call = 4 };

    CallOn callOn = CallOn::Created;
    engine::CallbackList<> gameEvent;

    // For callback lists and animation events; fires only when callOn is Call.
    void Call() { Call(CallOn::Call); }

protected:
    void onCreated() override { Call(CallOn::Created); }
    void onStart() override { Call(CallOn::FirstFrame); }
    void onDestroyed() override { Call(CallOn::Destroyed); }
    void onEnabled() override { Call(CallOn::Enabled); }

private:
    void Call(CallOn value) {
        if (value == callOn) gameEvent.invoke();
    }
};

// Reloads the scene that is active now, by name, as a plain single-scene load at the end of the frame.
class ReloadScene : public engine::Asset {
public:
    void Raise();
};

}  // namespace game

#pragma once
#include "engine/object/Component.h"
#include "engine/object/Object.h"
#include "engine/object/SceneObject.h"

namespace game {

// A button with an on/off state; while off, an overlay is shown over it.
class StateButton : public engine::Component {
public:
    engine::Ref<engine::SceneObject> ForegroundOpacity;

    bool State() const { return state; }
    void State(bool value);
    // The setter under a name callback lists bind to.
    void SetState(bool value) { State(value); }

protected:
    bool state = true;
};

}  // namespace game

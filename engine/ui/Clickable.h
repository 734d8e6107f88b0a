#pragma once
#include "engine/data/Reflection.h"
#include "engine/object/Component.h"
#include "engine/ui/Pointer.h"

namespace engine {

// A button: a press and release over it invokes `onClick`, while it is interactable and no scene
// load is waiting for the end of the frame.
class Clickable : public Component, public IPointerClickHandler {
public:
    bool interactable = true;
    CallbackList<> onClick;

    void OnPointerClick(const PointerEventData& eventData) override;
    // Binds as a callback target: switches the button on or off.
    void SetInteractable(bool value) { interactable = value; }
    int clickCount() const { return clicks_; }

private:
    int clicks_ = 0;
};

}  // namespace engine

#pragma once
#include "engine/core/Math.h"
#include "engine/object/Object.h"

namespace engine {

class SceneObject;

// What a pointer handler is told. Positions are screen pixels, origin at the lower left.
struct PointerEventData {
    Vec2 position{0, 0};
    Vec2 pressPosition{0, 0};
    // The object that was hit (the top-most rectangle under the pointer), and the one that took the press.
    Ref<SceneObject> hit;
    Ref<SceneObject> pointerPress;
};

// Components implement these to receive pointer events on their object. The UI delivers an event
// to the top-most rectangle under the pointer, or to its nearest ancestor with a handler of that kind.
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& eventData) = 0;
};
// The up goes to the object that took the press, wherever the pointer is released.
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& eventData) = 0;
};
// A cancel goes to the object that took the press, in place of the up, when the press ends without
// a release (the window lost the pointer, the system took the touch over): what hangs on a
// release (a shot, a click) does not happen, what a press changed goes back.
class IPointerCancelHandler {
public:
    virtual ~IPointerCancelHandler() = default;
    virtual void OnPointerCancel(const PointerEventData& eventData) = 0;
};
// A click is a press and a release over the same click handler.
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& eventData) = 0;
};

}  // namespace engine

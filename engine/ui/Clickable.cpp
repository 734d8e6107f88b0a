#include "engine/ui/Clickable.h"

#include "engine/runtime/Engine.h"

namespace engine {

void Clickable::OnPointerClick(const PointerEventData&) {
    if (!interactable) return;
    // Once a click has asked for a scene load, the scene it acts on is on its way out: a second
    // click in the same frame (a double tap, two buttons) would act on it again, such as raising
    // the level twice before the one reload. Every button waits for the load.
    if (Engine::exists() && Engine::current().sceneLoadPending()) return;
    ++clicks_;
    onClick.invoke();
}

}  // namespace engine

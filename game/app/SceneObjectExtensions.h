#pragma once
#include <functional>
#include <string>

#include "engine/object/Component.h"
#include "engine/object/SceneObject.h"

namespace game {

// "/Root/Child": the root first, each name after a "/".
std::string FullPath(const engine::SceneObject& obj);

// Calls `method` once after `delayInSeconds` of game time, as a routine owned by `component`.
// Nothing happens on an object that is not active in a scene, and the call is dropped if the
// object is deactivated or the component destroyed before it is due.
void CallWithDelay(engine::Component& component, float delayInSeconds, std::function<void()> method);

// Adds a T with `onInit` run on it before its created hook, so that the hook already sees the
// values set there. It does so by switching `obj` off for the duration, which the object's other
// components see as a disable and enable, and which stops their routines.
// An inactive object stays inactive; the created hook then runs at its next activation.
template <class T>
T* AddComponentWithInit(engine::SceneObject& obj, std::function<void(T&)> onInit = {}) {
    const bool wasActive = obj.activeSelf();
    obj.setActive(false);
    T* component = obj.addComponent<T>();
    if (onInit) onInit(*component);
    if (wasActive) obj.setActive(true);
    return component;
}

}  // namespace game

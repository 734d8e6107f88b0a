#include "game/app/SceneObjectExtensions.h"

#include <utility>

#include "engine/time/Routine.h"

namespace game {
namespace {
// A free function taking its arguments by value: they live in the coroutine frame, where a
// lambda's captures would die with the lambda before the routine resumes.
engine::Routine callAfter(float delayInSeconds, std::function<void()> method) {
    co_await engine::WaitSeconds{delayInSeconds};
    method();
}
}  // namespace

std::string FullPath(const engine::SceneObject& obj) { return obj.path(); }

void CallWithDelay(engine::Component& component, float delayInSeconds, std::function<void()> method) {
    engine::SceneObject* obj = component.objectPtr();
    if (!obj || !obj->activeInHierarchy() || !method) return;
    component.startRoutine(callAfter(delayInSeconds, std::move(method)));
}

}  // namespace game

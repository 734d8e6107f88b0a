#pragma once
#include "engine/object/Component.h"
#include "engine/object/Object.h"
#include "engine/runtime/Engine.h"

namespace game {

// A component the game expects one of in the loaded scenes, reached through T::Instance().
// Nothing is created on demand: a scene that lacks one gets null, which callers check.
template <class T>
class Singleton : public engine::Component {
public:
    // The cached instance while it lives, else the first active, enabled T of the loaded scenes.
    static T* Instance() {
        if (T* cached = _instance.get()) return cached;
        _instance = engine::findObjectOfType<T>();
        return _instance.get();
    }

private:
    // A generation-checked reference, so a destroyed instance (or one of an engine from an earlier
    // test) reads as missing instead of dangling.
    static inline engine::Ref<T> _instance;
};

}  // namespace game

#pragma once
#include <cstddef>

#include "engine/core/NestingGuard.h"
#include "engine/core/Signal.h"
#include "engine/data/Asset.h"
#include "engine/data/Reflection.h"
#include "engine/object/Object.h"
#include "game/loader/Loadable.h"

namespace game {

class GameEventListener;

// Raises under way, of every event together, bounded as engine::NestingGuard describes: an event
// raised from its own response stops at kMaxDepth with one error naming it.
class RaiseNesting {
public:
    static constexpr int kMaxDepth = engine::NestingGuard::kMaxDepth;
    explicit RaiseNesting(const engine::Asset& event);
    // False when this raise is stopped and must do nothing.
    bool admitted() const { return guard_.admitted(); }

private:
    engine::NestingGuard guard_;
};

// An event asset: components and callback lists raise it, listeners registered while enabled
// answer, last registered first (engine::Signal's rules). Also a scene-bound service that can
// raise itself after every scene load.
class GameEvent : public engine::Asset, public ILoadableByScene {
public:
    bool CallOnSceneLoad = false;
    engine::CallbackList<> Response;

    int priority() const override { return 0; }
    void Load() override {}
    void LoadEverytime() override;

    void Raise();
    void RaiseWithDelay(int millisecondsDelay);
    void RegisterListener(GameEventListener* listener);
    void UnregisterListener(GameEventListener* listener);

    std::size_t listenerCount() const { return eventListeners.size(); }
    long raiseCount() const { return raised_; }
    nlohmann::json dumpState() const override;

private:
    engine::Signal<> eventListeners{engine::CallOrder::LastAddedFirst};
    long raised_ = 0;
};

}  // namespace game

#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/data/Asset.h"
#include "engine/data/Reflection.h"
#include "engine/object/Object.h"
#include "game/loader/Loadable.h"

namespace game {

class GameEventListener;

// Walks a listener list from the last entry down, over the live list: a listener appended during
// the walk is not reached, one removed behind the cursor does not make the walk skip anybody, and
// nobody is called twice in one raise even when removals shift the entries.
template <class L, class F>
void walkListeners(std::vector<engine::Ref<L>>& listeners, const std::uint64_t& version, F&& call) {
    const std::uint64_t start = version;
    std::vector<const L*> called;
    called.reserve(listeners.size());
    for (long i = static_cast<long>(listeners.size()) - 1; i >= 0; --i) {
        if (i >= static_cast<long>(listeners.size())) {
            i = static_cast<long>(listeners.size());
            continue;
        }
        L* l = listeners[static_cast<std::size_t>(i)].get();
        if (!l) continue;
        if (version != start && std::find(called.begin(), called.end(), l) != called.end()) continue;
        called.push_back(l);
        call(*l);
    }
}

// An event asset: components and callback lists raise it, listeners registered while enabled
// answer. Also a scene-bound service that can raise itself after every scene load.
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
    std::vector<engine::Ref<GameEventListener>> eventListeners;
    std::uint64_t version_ = 0;
    long raised_ = 0;
};

}  // namespace game

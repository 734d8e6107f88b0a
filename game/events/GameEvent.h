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
// nobody is called twice in one raise. Only listeners registered when the raise began are called,
// so removals that shift the entries cannot bring one appended meanwhile under the cursor.
template <class L, class F>
void walkListeners(std::vector<engine::Ref<L>>& listeners, const std::uint64_t& version, F&& call) {
    const std::uint64_t start = version;
    // The listeners registered when the raise began, each crossed off once it has been called.
    std::vector<engine::Ref<L>> due = listeners;
    for (long i = static_cast<long>(listeners.size()) - 1; i >= 0; --i) {
        if (i >= static_cast<long>(listeners.size())) {
            i = static_cast<long>(listeners.size());
            continue;
        }
        const engine::Ref<L>& entry = listeners[static_cast<std::size_t>(i)];
        L* l = entry.get();
        if (!l) continue;
        // Until the list changes it lines up with `due` entry for entry; after that, look it up.
        auto it = version == start ? due.begin() + i : std::find(due.begin(), due.end(), entry);
        if (it == due.end() || !*it) continue;
        *it = nullptr;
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

#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/NestingGuard.h"
#include "engine/data/Asset.h"
#include "engine/data/Reflection.h"
#include "engine/object/Object.h"
#include "game/loader/Loadable.h"

namespace game {

class GameEventListener;

// The listeners of one event, kept by checked reference, and the walk a raise makes over them.
// The walk goes from the last entry down, over the live list: only listeners registered when the
// raise began are called, each at most once; one appended during the walk is not reached, even
// when removals shift the entries so that it lands under the cursor, and one removed behind the
// cursor does not make the walk skip anybody still due.
template <class L>
class ListenerList {
public:
    void add(L* listener) {
        for (auto& l : listeners_)
            if (l.get() == listener) return;
        listeners_.emplace_back(listener);
        ++version_;
    }
    void remove(L* listener) {
        // Stale entries go too: a listener is removed on disable, so one should never linger.
        std::erase_if(listeners_, [&](auto& l) { return l.get() == listener || !l; });
        ++version_;
    }
    std::size_t size() const { return listeners_.size(); }

    template <class F>
    void walk(F&& call) {
        const std::uint64_t start = version_;
        // The listeners registered when the raise began, each crossed off once it has been called.
        std::vector<engine::Ref<L>> due = listeners_;
        for (long i = static_cast<long>(listeners_.size()) - 1; i >= 0; --i) {
            if (i >= static_cast<long>(listeners_.size())) {
                i = static_cast<long>(listeners_.size());
                continue;
            }
            const engine::Ref<L>& entry = listeners_[static_cast<std::size_t>(i)];
            L* l = entry.get();
            if (!l) continue;
            // Until the list changes it lines up with `due` entry for entry; after that, look it up.
            auto it = version_ == start ? due.begin() + i : std::find(due.begin(), due.end(), entry);
            if (it == due.end() || !*it) continue;
            *it = nullptr;
            call(*l);
        }
    }

private:
    std::vector<engine::Ref<L>> listeners_;
    std::uint64_t version_ = 0;
};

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
    ListenerList<GameEventListener> eventListeners;
    long raised_ = 0;
};

}  // namespace game

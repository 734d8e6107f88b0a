#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Subscription.h"

namespace engine {

// Which listener a call reaches first. Event assets answer last registered first, as the game's
// rules for them say; every other list calls in the order its listeners were added.
enum class CallOrder { FirstAddedFirst, LastAddedFirst };

// A list of listeners and the call that reaches them. The one set of rules for every listener
// list of the engine and the game:
// - A call reaches the listeners there were when it began, each at most once, in the signal's
//   CallOrder. One added during a call (also from a nested call) is not called by it.
// - One removed during a call is not called after its removal, by that call or any nested one.
//   Removed and added again during a call, it counts as added during it.
// - A listener with a key (the object that listens) is added once: adding the key again while it
//   is listed changes nothing and keeps the first function; remove(key) ends it. Anonymous
//   listeners (a null key, or subscribe) always add.
// - A Subscription ends its listener; it may outlive the signal (ending it then does nothing),
//   and the signal may outlive it. A signal destroyed during a call stops that call.
// - A listener may end its own subscription, add others, or call the signal again from its call;
//   how deep such calls may nest is for the owner to bound (see NestingGuard).
// Not for use from more than one thread.
template <class... A>
class Signal {
public:
    using Listener = std::function<void(A...)>;

    explicit Signal(CallOrder order = CallOrder::FirstAddedFirst) : state_(std::make_shared<State>()) {
        state_->order = order;
    }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    ~Signal() {
        state_->closed = true;
        for (Slot& s : state_->slots) s.live = false;
        // A call under way still walks the state: the outermost one lets it go when it returns.
        if (state_->calling > 0) state_->self = std::move(state_);
    }

    // An anonymous listener, listed until the returned subscription ends.
    [[nodiscard]] Subscription subscribe(Listener listener) {
        const std::uint64_t id = state_->append(nullptr, std::move(listener));
        return Subscription([weak = std::weak_ptr<State>(state_), id] {
            if (auto s = weak.lock()) s->remove([id](const Slot& slot) { return slot.id == id; });
        });
    }
    // A listener known by `key`, listed until remove(key). False when the key was listed already.
    bool add(const void* key, Listener listener) {
        if (key)
            for (const Slot& s : state_->slots)
                if (s.live && s.key == key) return false;
        state_->append(key, std::move(listener));
        return true;
    }
    void remove(const void* key) {
        if (key) state_->remove([key](const Slot& slot) { return slot.key == key; });
    }

    void emit(A... args) {
        State& s = *state_;  // by reference: a listener may destroy the signal, not the state
        const std::size_t n = s.slots.size();
        if (n == 0) return;
        ++s.calling;
        struct Leave {
            State& s;
            ~Leave() {
                if (--s.calling > 0) return;
                if (s.closed) {
                    std::shared_ptr<State> last = std::move(s.self);  // frees the state; s is not read again
                    return;
                }
                s.compact();
            }
        } leave{s};
        // Entries are only marked during a call, so an index names the same listener throughout;
        // a function stays where it is when the list grows under it.
        for (std::size_t k = 0; k < n && !s.closed; ++k) {
            const Slot& slot = s.slots[s.order == CallOrder::FirstAddedFirst ? k : n - 1 - k];
            if (!slot.live) continue;
            Listener& fn = *slot.fn;
            fn(args...);
        }
    }

    std::size_t size() const {
        return static_cast<std::size_t>(
            std::count_if(state_->slots.begin(), state_->slots.end(), [](const Slot& s) { return s.live; }));
    }
    bool empty() const { return size() == 0; }

private:
    struct Slot {
        std::uint64_t id;
        const void* key;
        std::unique_ptr<Listener> fn;
        bool live;
    };
    struct State {
        std::vector<Slot> slots;
        std::uint64_t nextId = 1;
        int calling = 0;
        bool dead = false;  // some slot is marked removed and waits for the outermost call's end
        bool closed = false;
        CallOrder order = CallOrder::FirstAddedFirst;
        std::shared_ptr<State> self;  // holds the state of a signal destroyed during a call

        std::uint64_t append(const void* key, Listener fn) {
            const std::uint64_t id = nextId++;
            slots.push_back({id, key, std::make_unique<Listener>(std::move(fn)), true});
            return id;
        }
        template <class Match>
        void remove(Match match) {
            for (Slot& slot : slots)
                if (slot.live && match(slot)) {
                    slot.live = false;
                    dead = true;
                }
            // A function that is running must not be destroyed under it: during a call it waits.
            if (calling == 0) compact();
        }
        void compact() {
            if (!dead) return;
            std::erase_if(slots, [](const Slot& slot) { return !slot.live; });
            dead = false;
        }
    };
    std::shared_ptr<State> state_;
};

}  // namespace engine

#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

// Notifications under way of one kind (event raises, shared-variable writes), all senders together.
struct NestingState {
    int depth = 0;
    std::vector<const void*> stopped;  // senders stopped in the cascade under way
};

// Guards one notification against running away: a sender notified from its own listeners, or a
// ring of senders notifying each other, would recurse until the call stack ran out. Past kMaxDepth
// nested notifications the sender is stopped instead, logged as an error once, and every further
// notification from it is stopped until the outermost one returns; other senders go on, and so does
// the game.
class NestingGuard {
public:
    static constexpr int kMaxDepth = 64;

    template <class Message>
    NestingGuard(NestingState& state, const void* sender, Message&& message) : state_(state) {
        if (std::find(state.stopped.begin(), state.stopped.end(), sender) != state.stopped.end()) return;
        if (state.depth >= kMaxDepth) {
            state.stopped.push_back(sender);
            Log::error(message());
            return;
        }
        ++state.depth;
        admitted_ = true;
    }
    ~NestingGuard() {
        if (admitted_ && --state_.depth == 0) state_.stopped.clear();
    }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

    // False when this notification is stopped and must do nothing.
    bool admitted() const { return admitted_; }

private:
    NestingState& state_;
    bool admitted_ = false;
};

}  // namespace engine

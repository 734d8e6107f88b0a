#pragma once
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/data/Asset.h"

namespace game {

// A multicast list of handlers, called in the order added. A handler is removed by the id its
// addition returned; removing an id that is not there changes nothing.
template <class... Args>
class InputEvent {
public:
    using Handler = std::function<void(Args...)>;
    // Every list starts with one handler that does nothing, so raising never needs a check.
    InputEvent() { add([](Args...) {}); }

    int add(Handler handler) {
        handlers_.emplace_back(++lastId_, std::move(handler));
        return lastId_;
    }
    void remove(int id) {
        std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
    }
    void raise(Args... args) const {
        // A copy: a handler may add or remove handlers while the list is walked.
        const auto handlers = handlers_;
        for (const auto& [id, h] : handlers) h(args...);
    }
    std::size_t size() const { return handlers_.size(); }

private:
    std::vector<std::pair<int, Handler>> handlers_;
    int lastId_ = 0;
};

// The vocabulary of player input as events. This game raises none of them and nothing listens:
// the asset exists so that input set-ups made for it load and can be wired later.
class InputReader : public engine::Asset {
public:
    InputEvent<> JumpEvent;
    InputEvent<> JumpCanceledEvent;
    InputEvent<> AttackEvent;
    InputEvent<> AttackCanceledEvent;
    InputEvent<> InteractEvent;
    InputEvent<> InventoryActionButtonEvent;
    InputEvent<engine::Vec2> MoveEvent;
    InputEvent<engine::Vec2, bool> CameraMoveEvent;
    InputEvent<> EnableMouseControlCameraEvent;
    InputEvent<> DisableMouseControlCameraEvent;
    InputEvent<> StartedRunning;
    InputEvent<> StoppedRunning;
};

void registerInputReaderTypes();

}  // namespace game

#pragma once
#include <type_traits>

#include "engine/data/Asset.h"
#include "engine/data/Reflection.h"
#include "engine/object/Component.h"
#include "engine/object/SceneObject.h"
#include "engine/runtime/Delay.h"
#include "game/events/GameEvent.h"
#include "game/events/GameEventListener.h"
#include "game/loader/Loadable.h"

namespace game {

template <class T>
class GameEventListenerWith;

// How a delayed raise keeps its item until it is due. An engine object may be destroyed in the
// meantime (a scene reload, say), so it is held by a generation-checked reference and arrives as
// null rather than as freed memory.
template <class T>
struct HeldItem {
    T item;
    T get() const { return item; }
};
template <class T>
    requires std::is_pointer_v<T> && std::is_base_of_v<engine::Object, std::remove_pointer_t<T>>
struct HeldItem<T> {
    engine::Ref<std::remove_pointer_t<T>> item;
    T get() const { return item.get(); }
};

// An event that carries one value to its listeners, called as GameEvent calls its own. A plain
// service: nothing per scene.
template <class T>
class GameEventWith : public engine::Asset, public ILoadable {
public:
    bool CallOnSceneLoad = false;  // stored, read by nothing: typed events do not raise on scene loads
    engine::CallbackList<T> Response;

    int priority() const override { return 0; }
    void Load() override {}

    void Raise(T item) {
        const RaiseNesting nested(*this);
        if (!nested.admitted()) return;
        ++raised_;
        Response.invoke(item);
        eventListeners.emit(item);
    }
    void RaiseWithDelay(T item, int millisecondsDelay) {
        engine::Ref<GameEventWith> self(this);
        engine::Delay::after(millisecondsDelay, [self, held = HeldItem<T>{item}] {
            if (auto* e = self.get()) e->Raise(held.get());
        });
    }
    void RegisterListener(GameEventListenerWith<T>* listener) {
        eventListeners.add(listener, [l = engine::Ref<GameEventListenerWith<T>>(listener)](T item) {
            if (auto* live = l.get()) live->OnEventRaised(item);
        });
    }
    void UnregisterListener(GameEventListenerWith<T>* listener) { eventListeners.remove(listener); }
    std::size_t listenerCount() const { return eventListeners.size(); }
    nlohmann::json dumpState() const override { return {{"raised", raised_}}; }

private:
    engine::Signal<T> eventListeners{engine::CallOrder::LastAddedFirst};
    long raised_ = 0;
};

template <class T>
class GameEventListenerWith : public engine::Component {
public:
    engine::Ref<GameEventWith<T>> Event;
    engine::CallbackList<T> Response;
    bool WithDelayedResponse = false;
    int millisecondsDelay = 0;  // milliseconds of scaled game time
    engine::CallbackList<> DelayedResponsee;

    void OnEventRaised(T item) {
        Response.invoke(item);
        if (WithDelayedResponse) scheduleDelayedResponse(DelayedResponsee, millisecondsDelay);
    }

protected:
    void onEnabled() override {
        if (auto* e = Event.get()) e->RegisterListener(this);
        else warnListenerWithoutEvent(*this);
    }
    void onDisabled() override {
        if (auto* e = Event.get()) e->UnregisterListener(this);
    }
};

class GameEventWithSceneObject : public GameEventWith<engine::SceneObject*> {};
class GameEventListenerWithSceneObject : public GameEventListenerWith<engine::SceneObject*> {};

}  // namespace game

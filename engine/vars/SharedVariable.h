#pragma once
#include <functional>

#include "engine/core/NestingGuard.h"
#include "engine/core/Signal.h"
#include "engine/data/Asset.h"
#include "engine/data/Reflection.h"

namespace engine {

// Writes under way, of every shared variable together: a listener that writes its own variable
// would otherwise recurse until the call stack ran out (see NestingGuard).
inline NestingState& sharedVariableWrites() {
    static NestingState state;
    return state;
}

// A named value asset shared by whoever holds it. Every write notifies the subscribers, also
// when the value does not change; with `replay` set, a new subscriber is called once at once.
// The subscribers follow engine::Signal's rules.
template <class T>
class SharedVariable : public Asset {
public:
    T initialValue{};
    bool replay = false;

    const T& Value() const { return value_; }
    void SetValue(T v) {
        value_ = std::move(v);
        notify();
    }
    // Back to the initial value; a write like any other.
    void Reset() { SetValue(initialValue); }

    Subscription subscribe(std::function<void()> callback) {
        if (!replay) return listeners_.subscribe(std::move(callback));
        std::function<void()> first = callback;
        Subscription sub = listeners_.subscribe(std::move(callback));
        first();
        return sub;
    }
    std::size_t subscriberCount() const { return listeners_.size(); }

    void onLoaded() override { value_ = initialValue; }
    nlohmann::json dumpState() const override { return Codec<T>::write(value_); }

protected:
    T value_{};

private:
    void notify() {
        // The value is written either way; past the bound only the listeners are not called.
        const NestingGuard nested(sharedVariableWrites(), this, [this] {
            return "shared variable \"" + (path().empty() ? name() : path()) + "\" written with " +
                   std::to_string(NestingGuard::kMaxDepth) +
                   " writes already under way, most likely from its own listener; its listeners are not called "
                   "again until they return";
        });
        if (nested.admitted()) listeners_.emit();
    }
    Signal<> listeners_;
};

class SharedBool : public SharedVariable<bool> {
public:
    void Toggle() { SetValue(!value_); }
};

class SharedInt : public SharedVariable<int> {
public:
    void Add(int amount) { SetValue(value_ + amount); }
};

class SharedFloat : public SharedVariable<float> {
public:
    void Add(float amount) { SetValue(value_ + amount); }
};

class SharedVector3 : public SharedVariable<Vec3> {
public:
    void Add(Vec3 amount) { SetValue(value_ + amount); }
};

}  // namespace engine

#pragma once
#include <functional>
#include <vector>

#include "engine/core/NestingGuard.h"
#include "engine/core/Subscription.h"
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
        const int id = nextId_++;
        subscribers_.push_back({id, std::move(callback)});
        Ref<SharedVariable> self(this);
        Subscription sub([self, id] {
            if (auto* v = self.get()) v->unsubscribe(id);
        });
        if (replay) {
            for (auto& s : subscribers_)
                if (s.id == id && s.fn) {
                    auto fn = s.fn;
                    fn();
                    break;
                }
        }
        return sub;
    }
    std::size_t subscriberCount() const {
        std::size_t n = 0;
        for (auto& s : subscribers_) n += s.fn ? 1 : 0;
        return n;
    }

    void onLoaded() override { value_ = initialValue; }
    nlohmann::json dumpState() const override { return Codec<T>::write(value_); }

protected:
    T value_{};

private:
    struct Subscriber {
        int id;
        std::function<void()> fn;
    };
    void unsubscribe(int id) {
        for (auto& s : subscribers_)
            if (s.id == id) s.fn = nullptr;
        if (notifying_ == 0) std::erase_if(subscribers_, [](auto& s) { return !s.fn; });
    }
    void notify() {
        // The value is written either way; past the bound only the listeners are not called.
        const NestingGuard nested(sharedVariableWrites(), this, [this] {
            return "shared variable \"" + (path().empty() ? name() : path()) + "\" written with " +
                   std::to_string(NestingGuard::kMaxDepth) +
                   " writes already under way, most likely from its own listener; its listeners are not called "
                   "again until they return";
        });
        if (!nested.admitted()) return;
        ++notifying_;
        struct Leave {
            SharedVariable& v;
            ~Leave() {
                if (--v.notifying_ == 0) std::erase_if(v.subscribers_, [](auto& s) { return !s.fn; });
            }
        } leave{*this};
        // Subscribers added during the walk are not called by this write.
        const std::size_t n = subscribers_.size();
        for (std::size_t i = 0; i < n && i < subscribers_.size(); ++i) {
            if (!subscribers_[i].fn) continue;
            auto fn = subscribers_[i].fn;  // the callback may end its own subscription
            fn();
        }
    }
    std::vector<Subscriber> subscribers_;
    int nextId_ = 1;
    int notifying_ = 0;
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

/*
 * Holds one cancel callback and runs it at most once, on end(), on destruction or when another
 * subscription is moved in.
 */
#pragma once
#include <functional>
#include <utility>

namespace engine {

// Ends a subscription when it goes out of scope (or on end()). Move-only.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    // exchange leaves the source empty for certain, which a plain move of a std::function does not
    // promise.
    Subscription(Subscription&& o) noexcept : cancel_(std::exchange(o.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            end();
            cancel_ = std::exchange(o.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { end(); }

    void end() {
        // Emptied before the call, so an end() reached from inside the callback does nothing.
        if (auto c = std::exchange(cancel_, nullptr)) c();
    }
    bool active() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

}  // namespace engine

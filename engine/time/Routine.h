#pragma once
#include <exception>

#include "engine/core/Compat.h"
#include "engine/core/Math.h"

namespace engine {

// A timed routine: a coroutine owned by a component and resumed by the frame loop.
//   Routine blink() { while (true) { flip(); co_await WaitSeconds{0.5}; } }
//   startRoutine(blink());
// Write routines as member functions or free functions taking their arguments by value: a
// coroutine lambda's captures die with the lambda object, long before the routine resumes.
class Routine {
public:
    struct promise_type {
        double wakeTime = 0;         // game time at which to resume
        long long wakeFrame = -1;    // frame count at which to resume, when waiting frames
        Routine get_return_object() { return Routine(compat::coroutine_handle<promise_type>::from_promise(*this)); }
        compat::suspend_always initial_suspend() noexcept { return {}; }
        compat::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { throw; }
    };
    using Handle = compat::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle release() {
        Handle h = h_;
        h_ = {};
        return h;
    }

private:
    Handle h_{};
};

// Resume after this many seconds of scaled game time. A float is taken at the value it was
// written as, so WaitSeconds{0.1f} falls due on the same frame as WaitSeconds{0.1}.
struct WaitSeconds {
    double seconds;
    WaitSeconds(double s) : seconds(s) {}
    WaitSeconds(float s) : seconds(asWritten(s)) {}
    WaitSeconds(int s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Resume on the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

}  // namespace engine

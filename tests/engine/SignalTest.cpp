/*
 * Runs a table of cases against Signal. Each case builds its listeners in a fresh Rig, the signal
 * is emitted twice, and the letters logged by each call are compared: the first call shows what a
 * change made during a call does at once, the second what it leaves behind. Listeners are added
 * either by subscribe, which returns a handle, or by add with a key.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Signal.h"

using namespace engine;

namespace {

// One signal and what its listeners did: each listener writes its letter, upper case for the
// function it was added with. The argument is the depth of the call, so a listener can tell a
// nested call from the outer one.
struct Rig {
    explicit Rig(CallOrder order) : sig(std::make_unique<Signal<int>>(order)) {}
    void listen(char name, std::function<void(int)> also = nullptr) {
        // The letter is written before also runs, so a nested call's letters come after that of
        // the listener that made it. The function captures this, so a Rig must stay where it was
        // built.
        subs[name] = sig->subscribe([this, name, also](int depth) {
            log += name;
            if (also) also(depth);
        });
    }
    void emit(int depth) {
        // A case may have destroyed the signal; the second call then logs nothing.
        if (sig) sig->emit(depth);
    }
    std::map<char, Subscription> subs;  // declared first: handles may outlive the signal
    std::unique_ptr<Signal<int>> sig;
    std::string log;
    // Lets a listener act on its first run only, through std::exchange, which returns the old
    // value.
    bool once = false;
};

struct Case {
    const char* name;
    CallOrder order;
    std::function<void(Rig&)> build;
    std::string firstCall, secondCall;
};

}  // namespace

TEST(Signal, OneSetOfRulesForAddingRemovingAndOrder) {
    constexpr auto fwd = CallOrder::FirstAddedFirst;
    constexpr auto rev = CallOrder::LastAddedFirst;
    const Case cases[] = {
        {"in the order added", fwd, [](Rig& r) { r.listen('A'); r.listen('B'); r.listen('C'); }, "ABC", "ABC"},
        {"last added first", rev, [](Rig& r) { r.listen('A'); r.listen('B'); r.listen('C'); }, "CBA", "CBA"},
        {"added during a call waits for the next", fwd,
         [](Rig& r) {
             r.listen('A', [&r](int) {
                 if (!std::exchange(r.once, true)) r.listen('D');
             });
             r.listen('B');
         },
         "AB", "ABD"},
        {"added during a call waits for the next, last added first", rev,
         [](Rig& r) {
             r.listen('A');
             r.listen('B', [&r](int) {
                 // D is the newest, so under this order the second call begins with it.
                 if (!std::exchange(r.once, true)) r.listen('D');
             });
         },
         "BA", "DBA"},
        {"removes itself during a call and is not destroyed while it runs", fwd,
         [](Rig& r) {
             auto tail = std::make_shared<std::string>("a");
             r.listen('A', [&r, tail](int) {
                 // This drops the very listener that is running. Were its function destroyed at
                 // once, tail would be gone on the next line.
                 r.subs['A'].end();
                 r.log += *tail;  // the function's captures are still alive
             });
             r.listen('B');
         },
         "AaB", "B"},
        {"removes one still due", fwd, [](Rig& r) { r.listen('A', [&r](int) { r.subs['B'].end(); }); r.listen('B'); r.listen('C'); },
         "AC", "AC"},
        {"removes one still due, last added first", rev,
         [](Rig& r) { r.listen('A'); r.listen('B'); r.listen('C', [&r](int) { r.subs['A'].end(); }); }, "CB", "CB"},
        {"removes one already called: nobody due is skipped", fwd,
         [](Rig& r) { r.listen('A'); r.listen('B', [&r](int) { r.subs['A'].end(); }); r.listen('C'); }, "ABC", "BC"},
        {"removed in a nested call is not called by the outer one", fwd,
         [](Rig& r) {
             r.listen('A', [&r](int depth) {
                 // Only the outer call, at depth 0, emits again; without the test it would never
                 // end.
                 if (depth == 0) r.emit(1);
             });
             // Outer A, nested A, nested B, which ends C, then outer B: C is not reached in either
             // call.
             r.listen('B', [&r](int) { r.subs['C'].end(); });
             r.listen('C');
         },
         "AABB", "AABB"},
        {"added in a nested call is not called by the outer one", fwd,
         [](Rig& r) {
             r.listen('A', [&r](int depth) {
                 if (depth == 0) r.emit(1);
             });
             r.listen('B', [&r](int) {
                 // D misses both the nested and the outer part of the first call. In the second it
                 // runs in both: A, then A B D, then B D.
                 if (!std::exchange(r.once, true)) r.listen('D');
             });
         },
         "AABB", "AABDBD"},
        {"the same key adds once and keeps the first function", fwd,
         [](Rig& r) {
             // The key is the variable's address, so it is static to outlive the call of build.
             static const int key = 0;
             EXPECT_TRUE(r.sig->add(&key, [&r](int) { r.log += 'K'; }));
             EXPECT_FALSE(r.sig->add(&key, [&r](int) { r.log += 'k'; }));
             EXPECT_EQ(r.sig->size(), 1u);
         },
         "K", "K"},
        {"a key removed and added again during a call counts as added during it", fwd,
         [](Rig& r) {
             static const int key = 0;
             r.listen('A', [&r](int) {
                 if (std::exchange(r.once, true)) return;
                 // K was still due and is dropped; k is new in this call, so it first runs in the
                 // next one, after C.
                 r.sig->remove(&key);
                 r.sig->add(&key, [&r](int) { r.log += 'k'; });
             });
             r.sig->add(&key, [&r](int) { r.log += 'K'; });
             r.listen('C');
         },
         "AC", "ACk"},
        {"a handle ended after the signal is gone does nothing", fwd,
         [](Rig& r) {
             r.listen('A');
             r.sig.reset();
             r.subs['A'].end();
         },
         "", ""},
        {"a signal destroyed during a call stops it; its handles outlive it", fwd,
         [](Rig& r) { r.listen('A', [&r](int) { r.sig.reset(); }); r.listen('B'); }, "A", ""},
        {"the signal outlives a handle", fwd,
         [](Rig& r) {
             r.listen('A');
             r.listen('B');
             // Erasing the handle destroys it, and that ends its listener.
             r.subs.erase('A');
         },
         "B", "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r(c.order);
        c.build(r);
        r.emit(0);
        EXPECT_EQ(r.log, c.firstCall);
        r.log.clear();
        r.emit(0);
        EXPECT_EQ(r.log, c.secondCall);
    }
}

// Timed work: routines and delayed continuations, and the waits that routines await.
#include <algorithm>
#include <functional>
#include <limits>

#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/EngineInternal.h"

namespace engine {
using detail::kTimeEpsilon;
using detail::takeDue;

void Engine::addRoutine(Component* owner, Routine::Handle h) {
    routines_.push_back({Ref<Component>(owner), h, false});
    routinesByOwnerStale_ = true;
    resumeRoutineAt(routines_.size() - 1);
}

void Engine::resumeRoutineAt(std::size_t index) {
    RoutineEntry entry = routines_[index];  // resuming may start routines, which land at the end
    resumeRoutine(entry);
    RoutineEntry& after = routines_[index];
    after.finished = entry.handle.done();
    if (after.finished) {
        routineEnded_ = true;
        return;
    }
    const auto& p = entry.handle.promise();
    after.wakeFrame = p.wakeFrame;
    after.wakeTime = p.wakeTime;
    awaits(after);
}

void Engine::awaits(const RoutineEntry& r) {
    if (r.wakeFrame >= 0) nextWakeFrame_ = std::min(nextWakeFrame_, r.wakeFrame);
    else nextWakeTime_ = std::min(nextWakeTime_, r.wakeTime);
}

void Engine::stopRoutines(const Component* owner) {
    if (routinesByOwnerStale_) {
        routinesByOwner_.clear();
        for (std::size_t i = 0; i < routines_.size(); ++i)
            if (const Component* o = routines_[i].owner.get()) routinesByOwner_.emplace_back(o, i);
        std::sort(routinesByOwner_.begin(), routinesByOwner_.end());
        routinesByOwnerStale_ = false;
    }
    // An owner gone since the places were taken reads as missing, as the walk found it.
    auto byOwner = [](const std::pair<const Component*, std::size_t>& e, const Component* o) { return std::less<>()(e.first, o); };
    for (auto it = std::lower_bound(routinesByOwner_.begin(), routinesByOwner_.end(), owner, byOwner);
         it != routinesByOwner_.end() && it->first == owner; ++it)
        if (RoutineEntry& r = routines_[it->second]; r.owner.get() == owner) {
            r.stopped = true;
            routineEnded_ = true;
        }
}

void Engine::resumeRoutine(RoutineEntry& e) {
    // A routine is handed the clock's reading with each resume, and its waits count from that:
    // they reach no engine of their own, so a routine answers to the engine that runs it.
    Routine::promise_type& p = e.handle.promise();
    p.wakeTime = clock_.time;
    p.wakeFrame = clock_.frameCount;
    e.handle.resume();
}

void Engine::runRoutines() {
    // By index: resuming a routine may start others, which land at the end.
    // A routine whose owner goes is stopped by the owner (Component::stopAllRoutines); one whose
    // owner is found gone when it is due is stopped here.
    if (clock_.frameCount >= nextWakeFrame_ || clock_.time + kTimeEpsilon >= nextWakeTime_) {
        // The walk works the soonest wake-up out afresh from every routine still waiting after it.
        nextWakeFrame_ = std::numeric_limits<long long>::max();
        nextWakeTime_ = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < routines_.size(); ++i) {
            const RoutineEntry& r = routines_[i];
            if (r.stopped || r.finished) continue;
            const bool due = r.wakeFrame >= 0 ? clock_.frameCount >= r.wakeFrame : clock_.time + kTimeEpsilon >= r.wakeTime;
            if (!due) {
                awaits(r);
                continue;
            }
            if (!r.owner) {
                routines_[i].stopped = true;
                routineEnded_ = true;
                continue;
            }
            resumeRoutineAt(i);  // which notes its next wake-up
        }
    }
    // Most frames of a big scene end no routine: the list is then not walked a second time.
    if (!routineEnded_) return;
    routineEnded_ = false;
    routinesByOwnerStale_ = true;
    std::erase_if(routines_, [](RoutineEntry& r) {
        if (r.stopped || r.finished) {
            r.handle.destroy();
            return true;
        }
        return false;
    });
}

void Engine::addDelayed(double dueTime, std::function<void()> fn) {
    delayed_.push_back({dueTime, delayedOrder_++, std::move(fn)});
}

void Engine::runDelayed() {
    std::vector<DelayedCall> due = takeDue(delayed_, clock_.time);
    std::sort(due.begin(), due.end(), [](auto& a, auto& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
    for (auto& d : due) d.fn();
}

// --- facades --------------------------------------------------------------------------------

// Until a wait sets them, the promise's wake-up fields hold the time and frame of the resume.
void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
    h.promise().wakeFrame = -1;
    h.promise().wakeTime += seconds;
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept { h.promise().wakeFrame += 1; }

}  // namespace engine

#pragma once
#include <cstdlib>
#include <ctime>

#include "engine/core/DateTime.h"
#include "engine/core/Log.h"

namespace fuzz {

// Every input meets the same world: nothing echoed, UTC, and one fixed wall-clock time, so that a
// finding replays as it was found.
inline void steadyRun() {
    engine::Log::setEcho(false);
    setenv("TZ", "UTC0", 1);
    tzset();
    engine::WallClock::setFixed(engine::DateTime::fromCivil(2026, 1, 2, 3, 4, 5));
}

}  // namespace fuzz

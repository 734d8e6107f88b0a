/*
 * Logs one line holding the object's path, the label, the frame count and the time to three
 * decimals.
 */
#include "engine/debug/Probe.h"

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/object/SceneObject.h"
#include "engine/runtime/Time.h"

namespace engine {

void Probe::Mark(std::string label) {
    Log::info(fmt::format("probe {} {}: frame {}, time {:.3f}", object().path(), label, Time::frameCount(), Time::time()));
}

}  // namespace engine

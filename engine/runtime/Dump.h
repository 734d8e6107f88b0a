#pragma once
#include <nlohmann/json.hpp>

namespace engine {

class Engine;

// What a headless run leaves behind: the hierarchy, every asset's state (shared variables' values,
// events' raise counts), the preference entries and the log lines. Written the same way for the
// same run, so that two dumps can be compared byte for byte.
nlohmann::json dumpRun(Engine& engine);

}  // namespace engine

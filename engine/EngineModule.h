#pragma once

namespace engine {
// Registers the engine's own types with reflection. Safe to call more than once.
void registerEngineTypes();
}  // namespace engine

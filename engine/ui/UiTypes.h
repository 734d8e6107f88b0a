#pragma once

namespace engine {
// Registers the UI components with reflection; needs registerEngineTypes() first. Safe to call again.
void registerUiTypes();
}  // namespace engine

#pragma once

namespace engine {
// Registers the curve, easing and tween types with reflection and the tween subsystem; needs
// registerEngineTypes() first. Safe to call again.
void registerTweenTypes();
}  // namespace engine

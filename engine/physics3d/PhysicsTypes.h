#pragma once

namespace engine {
// Body, Collider and the 3D physics subsystem. Safe to call more than once.
void registerPhysics3DTypes();
}  // namespace engine

#pragma once

namespace engine {
// Body, Collider and the 3D physics subsystem, and their 2D counterparts. Safe to call more than once.
void registerPhysics3DTypes();
}  // namespace engine

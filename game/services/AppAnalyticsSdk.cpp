/*
 * Starts the engine's analytics subsystem at load time; without that subsystem, loading does
 * nothing.
 */
#include "game/services/AppAnalyticsSdk.h"

#include "engine/runtime/Engine.h"
#include "engine/sdk/Sdk.h"

namespace game {

void AppAnalyticsSdk::Load() {
    if (auto* sdk = engine::Engine::current().subsystem<engine::AnalyticsSdk>()) sdk->Initialize();
}

}  // namespace game

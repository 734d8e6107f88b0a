/*
 * Leaves both advert requests as no-ops that ignore their placement, while Test writes a log line.
 */
#include "game/services/AppAdsSdk.h"

#include "engine/core/Log.h"

namespace game {

void AppAdsSdk::ShowInterstitial(std::string) {}
void AppAdsSdk::ShowReward(std::string) {}
void AppAdsSdk::Test() { engine::Log::info("ResponseSuccess invoked"); }

}  // namespace game

/*
 * Ties SDK activation to two events, the end of initialisation and the return from a pause, and
 * checks IsInitialized at both before calling ActivateApp.
 */
#include "game/services/Analytics.h"

#include "engine/core/Application.h"
#include "engine/runtime/ApplicationPause.h"
#include "engine/runtime/Engine.h"
#include "engine/sdk/Sdk.h"

namespace game {

namespace {
engine::SocialSdk* social() {
    return engine::Engine::exists() ? engine::Engine::current().subsystem<engine::SocialSdk>() : nullptr;
}
}  // namespace

void Analytics::onCreated() {
    auto& app = engine::Application::settings();
    if (app.platform == engine::RuntimePlatform::IPhone) app.targetFrameRate = kIPhoneFrameRate;
    // Both callbacks capture a Ref and not this, so one that arrives after the component is gone
    // finds null and does nothing.
    engine::Ref<Analytics> self(this);
    keep(engine::ApplicationPause::subscribe([self](bool paused) {
        if (Analytics* a = self.get()) a->OnApplicationPause(paused);
    }));
    if (auto* sdk = social())
        sdk->Init([self] {
            if (Analytics* a = self.get()) a->FBInitCallback();
        });
}

void Analytics::FBInitCallback() {
    auto* sdk = social();
    if (sdk && sdk->IsInitialized()) sdk->ActivateApp();
}

void Analytics::OnApplicationPause(bool pauseStatus) {
    if (pauseStatus) return;
    auto* sdk = social();
    // A resume before initialisation has finished reports nothing; FBInitCallback makes the first
    // report later.
    if (sdk && sdk->IsInitialized()) sdk->ActivateApp();
}

}  // namespace game

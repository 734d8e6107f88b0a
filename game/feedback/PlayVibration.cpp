/*
 * Turns game moments into haptic feedback. Each operation except Tap, which only logs, passes two
 * clip names and a preset to _vibrate, which returns quietly without haptics support or with the
 * vibration setting off. Otherwise it picks a clip name by platform and plays that clip, with the
 * preset as the fallback.
 */
#include "game/feedback/PlayVibration.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "game/app/AppData.h"
#include "game/app/AppLogs.h"

namespace game {

using engine::HapticPreset;

void PlayVibration::Tap() { engine::Log::info("Tap"); }

void PlayVibration::PickItem() { _vibrate("Body1", "Kick1", HapticPreset::Selection); }
void PlayVibration::PickItem2() { _vibrate("Button2", "Button2", HapticPreset::Selection); }
void PlayVibration::PickItem3() { _vibrate("Wood1", "Beep2", HapticPreset::MediumImpact); }
void PlayVibration::BoostOfSpeed() { _vibrate("Boost1", "Hover2", HapticPreset::Success); }
void PlayVibration::TouchTheGround() { _vibrate("FootstepGrass1", "CombatPunch1", HapticPreset::Warning); }
void PlayVibration::Shot() { _vibrate("PistolFire1", "Keyboard2", HapticPreset::MediumImpact); }
void PlayVibration::SomethingWrong() { _vibrate("CameraShutter1", "CameraShutter1", HapticPreset::Failure); }

void PlayVibration::_vibrate(const std::string& ios, const std::string& androidH, HapticPreset android) {
    auto* haptics = engine::Engine::exists() ? engine::Engine::current().subsystem<engine::HapticsSubsystem>() : nullptr;
    if (!haptics || !haptics->isVersionSupported()) return;
    const SettingsData* settings = AppData::Settings();
    if (!settings || !settings->WithVibration.Value()) return;
    std::string name = ios;
    // Shot, for example, looks for "Keyboard2" on a capable Android device and "PistolFire1" on
    // other platforms; an Android device below the advanced requirements gets MediumImpact without
    // any lookup.
    if (engine::Application::settings().platform == engine::RuntimePlatform::Android) {
        if (!haptics->deviceMeetsAdvancedRequirements()) {
            haptics->playPreset(android);
            return;
        }
        name = androidH;
    }
    if (engine::HapticClip* clip = _getHapticClip(name)) {
        haptics->playClip(*clip);
        return;
    }
    // No clip of that name was found: the preset stands in on every platform, despite the
    // parameter's name.
    haptics->playPreset(android);
}

engine::HapticClip* PlayVibration::_getHapticClip(const std::string& name) const {
    // Empty entries are skipped, and the name has to match exactly, case included.
    for (auto& c : hapticClips)
        if (engine::HapticClip* clip = c.get(); clip && clip->name() == name) return clip;
    AppLogs::Warning("Haptic clip \"" + name + "\" not found.");
    return nullptr;
}

}  // namespace game

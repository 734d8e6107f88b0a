/*
 * Turns presets and clips into a single strength and length for a vibration backend, and records
 * what was played. Both play calls write the record first and then call the backend, so a run
 * without hardware yields the same kind of list. The backend starts as one that does nothing; boot
 * may swap it for what the application's source makes, and shutdown puts the inert one back. The
 * source lives outside any engine and is read at boot, so it has to be set before then.
 */
#include "engine/haptics/Haptics.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/data/Reflection.h"
#include "engine/runtime/Engine.h"

namespace engine {

namespace {
// Inherits the empty `rumble`, so a play leaves its entry in the record and nothing else happens.
class RecordOnly : public HapticBackend {
public:
    std::string kind() const override { return "record"; }
};

struct PresetShape {
    float strength, seconds;
};
PresetShape shapeOf(HapticPreset p) {
    switch (p) {
        case HapticPreset::Selection: return {0.3f, 0.03f};
        case HapticPreset::Success: return {0.6f, 0.15f};
        case HapticPreset::Warning: return {0.7f, 0.2f};
        case HapticPreset::Failure: return {1.0f, 0.3f};
        case HapticPreset::LightImpact: return {0.35f, 0.05f};
        case HapticPreset::MediumImpact: return {0.6f, 0.06f};
        case HapticPreset::HeavyImpact: return {0.9f, 0.08f};
        case HapticPreset::Rigid: return {0.8f, 0.04f};
        case HapticPreset::Soft: return {0.3f, 0.08f};
    }
    // Reached by a value outside the enum, such as a cast integer; it still gets a moderate, short
    // pulse.
    return {0.5f, 0.05f};
}
}  // namespace

const char* hapticPresetName(HapticPreset p) {
    switch (p) {
        case HapticPreset::Selection: return "Selection";
        case HapticPreset::Success: return "Success";
        case HapticPreset::Warning: return "Warning";
        case HapticPreset::Failure: return "Failure";
        case HapticPreset::LightImpact: return "LightImpact";
        case HapticPreset::MediumImpact: return "MediumImpact";
        case HapticPreset::HeavyImpact: return "HeavyImpact";
        case HapticPreset::Rigid: return "Rigid";
        case HapticPreset::Soft: return "Soft";
    }
    return "?";
}

namespace {
HapticsSubsystem::Source& source() {
    // Built on first use, so a source can be set however early in start-up the call comes.
    static HapticsSubsystem::Source chosen;
    return chosen;
}
}  // namespace

void HapticsSubsystem::setSource(Source s) { source() = std::move(s); }

// `backend_` is filled from the start and never left null, which lets the play calls and `dump`
// use it without a check, even before boot.
HapticsSubsystem::HapticsSubsystem() : backend_(std::make_unique<RecordOnly>()) {}
HapticsSubsystem::~HapticsSubsystem() = default;

// The one place the backend is chosen: controller rumble on a desktop with a window, the phone's
// vibration in the browser.
void HapticsSubsystem::boot(Engine&) {
    const auto& app = Application::settings();
    if (app.headless || (app.platform != RuntimePlatform::Desktop && app.platform != RuntimePlatform::WebGL)) return;
    if (!source()) return;
    std::string why;
    // A source that returns null leaves the recording backend in place, and `why` carries its
    // reason into the log.
    if (auto platform = source()(why)) backend_ = std::move(platform);
    else Log::info("haptics: no game controller (" + why + "); vibrations are only recorded");
}

// Destroys the platform's backend now rather than with the subsystem; a late play still finds one
// to call.
void HapticsSubsystem::shutdown(Engine&) { backend_ = std::make_unique<RecordOnly>(); }

// A browser is supported where it can vibrate the phone (navigator.vibrate), and nowhere else.
bool HapticsSubsystem::isVersionSupported() const {
    // On WebGL the answer depends on the backend boot settled on, so it can change from false to
    // true there; elsewhere it is true throughout.
    return Application::settings().platform != RuntimePlatform::WebGL || backend_->vibratesDevice();
}

bool HapticsSubsystem::deviceMeetsAdvancedRequirements() const {
    const auto& app = Application::settings();
    if (app.platform == RuntimePlatform::IPhone) return true;
    return app.platform == RuntimePlatform::Android && app.advancedHaptics;
}

void HapticsSubsystem::playPreset(HapticPreset preset) {
    // Without an engine there is no clock, and the play is stamped 0.
    plays_.push({Engine::exists() ? Engine::current().clock().unscaledTime : 0, "preset", hapticPresetName(preset), ""});
    const PresetShape s = shapeOf(preset);
    backend_->rumble(s.strength, s.seconds);
}

void HapticsSubsystem::playClip(const HapticClip& clip) {
    plays_.push({Engine::exists() ? Engine::current().clock().unscaledTime : 0, "clip", clip.name(), clip.path()});
    // A controller has one motor speed at a time: the clip's strongest point for its length.
    float strength = 0;
    for (auto& p : clip.points.points) strength = std::max(strength, p.intensity);
    // A clip whose one point is at time 0 has no length, so 0.03 s is the least. Points of
    // intensity 0.4 at 0 s and 0.9 at 0.25 s give a rumble of 0.9 for 0.25 s.
    backend_->rumble(strength, std::max(clip.duration(), 0.03f));
}

nlohmann::json HapticsSubsystem::dump() const {
    nlohmann::json list = nlohmann::json::array();
    for (auto& p : plays_.items()) {
        nlohmann::json entry = {{"time", p.time}, {"kind", p.kind}, {"name", p.name}};
        if (!p.asset.empty()) entry["asset"] = p.asset;
        list.push_back(std::move(entry));
    }
    nlohmann::json out = {{"backend", backend_->kind()},
                          {"versionSupported", isVersionSupported()},
                          {"advancedRequirements", deviceMeetsAdvancedRequirements()},
                          {"plays", list}};
    // Present when older plays have left the record, so a reader knows the list is not the whole
    // run.
    if (plays_.dropped() > 0) out["earlierPlays"] = plays_.dropped();
    return out;
}

void registerHapticsTypes() {
    reflect<HapticClip>("HapticClip")
        .base<Asset>()
        .field("points", &HapticClip::points)
        .tooltip("Points {time in seconds, intensity 0-1, sharpness 0-1}, times rising from 0.");
    Subsystems::add("haptics", 50, [] { return std::make_unique<HapticsSubsystem>(); });
}

}  // namespace engine

#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/RecentRecord.h"
#include "engine/haptics/HapticClip.h"
#include "engine/runtime/Subsystem.h"

namespace engine {

// The haptics library's built-in patterns.
enum class HapticPreset { Selection, Success, Warning, Failure, LightImpact, MediumImpact, HeavyImpact, Rigid, Soft };
const char* hapticPresetName(HapticPreset p);

// Where a vibration goes. The desktop rumbles game controllers through SDL2, the browser vibrates the
// phone (navigator.vibrate); headless runs and phones-in-tests only record.
class HapticBackend {
public:
    virtual ~HapticBackend() = default;
    virtual std::string kind() const = 0;
    // `strength` 0 to 1 for `seconds`.
    virtual void rumble(float /*strength*/, float /*seconds*/) {}
    // Whether this backend is the device's own vibration, which is what the browser's
    // "version supported" fact rests on.
    virtual bool vibratesDevice() const { return false; }
};

// The four operations the game uses, the device facts taken from the application settings, and a
// record of the recent plays for the dump and tests.
class HapticsSubsystem : public Subsystem {
public:
    struct Play {
        double time;       // unscaled seconds since boot
        std::string kind;  // "preset" or "clip"
        std::string name;  // preset or clip name
        std::string asset; // the clip's asset path; empty for presets
    };

    HapticsSubsystem();
    ~HapticsSubsystem() override;
    std::string name() const override { return "haptics"; }
    void boot(Engine& engine) override;
    void shutdown(Engine& engine) override;
    nlohmann::json dump() const override;

    // Where the next engine's vibrations go, chosen by the application at start-up (a platform's
    // controller or phone): null, the default, or a source that returns null (with the reason),
    // only records them. Asked only on a desktop with a window and in the browser.
    using Source = std::function<std::unique_ptr<HapticBackend>(std::string& why)>;
    static void setSource(Source source);

    // Whether the platform has haptics at all (no browser build does).
    bool isVersionSupported() const;
    // Whether the device can play recorded clips: every iPhone this game supports; an Android
    // device when `--advanced-haptics` says so; no desktop.
    bool deviceMeetsAdvancedRequirements() const;
    void playPreset(HapticPreset preset);
    void playClip(const HapticClip& clip);

    const std::vector<Play>& plays() const { return plays_.items(); }
    const HapticBackend& backend() const { return *backend_; }

private:
    std::unique_ptr<HapticBackend> backend_;
    RecentRecord<Play> plays_{256};
};

void registerHapticsTypes();

}  // namespace engine

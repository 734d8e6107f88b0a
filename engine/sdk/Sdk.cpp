#include "engine/sdk/Sdk.h"

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/input/InputTimeline.h"
#include "engine/runtime/ApplicationPause.h"

namespace engine {

void AnalyticsSdk::Initialize() {
    initialized_ = true;
    log_.record({{"call", "initialize"}});
}

void AnalyticsSdk::event(const std::string& name, nlohmann::json data) {
    log_.record({{"call", "event"}, {"name", name}, {"data", std::move(data)}});
}

nlohmann::json AnalyticsSdk::dump() const {
    nlohmann::json out = {{"initialized", initialized_}, {"received", log_.entries()}};
    if (log_.dropped() > 0) out["earlierCalls"] = log_.dropped();
    return out;
}

void SocialSdk::Init(std::function<void()> onInitComplete) {
    log_.record({{"call", "init"}});
    if (onInitComplete) callbacks_.push_back(std::move(onInitComplete));
    // A call during the countdown only adds its callback; one after completion starts a new
    // countdown.
    if (pendingFrames_ < 0) pendingFrames_ = kInitFrames;
}

// A run starts in the foreground, whatever the run before it left behind.
void SocialSdk::boot(Engine&) { ApplicationPause::reset(); }

void SocialSdk::beginFrame(Engine&) {
    // Init sets 1: the first beginFrame lowers it to 0 and returns, the second leaves it at -1 and
    // completes. At -1 the test stops before the decrement, so an idle SDK stays idle.
    if (pendingFrames_ < 0 || pendingFrames_-- > 0) return;
    initialized_ = true;
    log_.record({{"call", "initialized"}});
    // Moved out first, so a callback may call Init again: its new callback waits for the next
    // completion and does not disturb this loop.
    auto callbacks = std::move(callbacks_);
    callbacks_.clear();
    for (auto& c : callbacks) c();
}

// A refused call is logged but not counted in the activations.
void SocialSdk::ActivateApp() {
    if (!initialized_) {
        log_.record({{"call", "activateApp"}, {"refused", "not initialised"}});
        return;
    }
    ++activations_;
    log_.record({{"call", "activateApp"}});
}

nlohmann::json SocialSdk::dump() const {
    nlohmann::json out = {{"initialized", initialized_}, {"activations", activations_}, {"received", log_.entries()}};
    if (log_.dropped() > 0) out["earlierCalls"] = log_.dropped();
    return out;
}

void registerSdkTypes() {
    Subsystems::add("analytics", 60, [] { return std::make_unique<AnalyticsSdk>(); });
    Subsystems::add("social", 61, [] { return std::make_unique<SocialSdk>(); });
    // The first function checks an entry, the second performs it. The second takes anything but
    // "pause" as resume, so it relies on the check.
    InputTimeline::addCommand(
        "app", {[](const nlohmann::json& entry, const std::string& place) {
                    const auto& v = entry["app"];
                    if (!v.is_string() || (v != "pause" && v != "resume"))
                        throw Error(place, "", "\"app\" is \"pause\" or \"resume\", got " + v.dump());
                },
                [](const nlohmann::json& entry) { ApplicationPause::raise(entry["app"] == "pause"); }});
}

}  // namespace engine

#pragma once
#include <functional>
#include <string>

#include "engine/runtime/Subsystem.h"
#include "engine/sdk/SdkLog.h"

namespace engine {

// The analytics SDK: it starts with its own settings and takes events. Its local backend writes
// what it is handed to analytics.jsonl in the data folder.
class AnalyticsSdk : public Subsystem {
public:
    std::string name() const override { return "analytics"; }
    nlohmann::json dump() const override;
    void Initialize();
    bool isInitialized() const { return initialized_; }
    void event(const std::string& name, nlohmann::json data = nlohmann::json::object());
    const SdkLog& log() const { return log_; }

private:
    bool initialized_ = false;
    SdkLog log_{"analytics.jsonl"};
};

// The social-network SDK: initialising completes on a later frame, as a real one answers after a
// round trip, and then calls the completion callback. Its local backend writes social.jsonl.
class SocialSdk : public Subsystem {
public:
    // Frames between the call to Init and its completion.
    static constexpr int kInitFrames = 1;

    std::string name() const override { return "social"; }
    void boot(Engine& engine) override;
    void beginFrame(Engine& engine) override;
    nlohmann::json dump() const override;

    void Init(std::function<void()> onInitComplete);
    bool IsInitialized() const { return initialized_; }
    // Refused (and recorded as such) before the SDK has initialised.
    void ActivateApp();
    int activations() const { return activations_; }
    const SdkLog& log() const { return log_; }

private:
    bool initialized_ = false;
    int pendingFrames_ = -1;
    std::vector<std::function<void()>> callbacks_;
    int activations_ = 0;
    SdkLog log_{"social.jsonl"};
};

// Registers the SDK layers and the timeline's "app" command (pause and resume).
void registerSdkTypes();

}  // namespace engine

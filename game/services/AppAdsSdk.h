#pragma once
#include <functional>
#include <string>

#include "engine/data/Asset.h"
#include "engine/data/Reflection.h"
#include "game/loader/Loadable.h"

namespace game {

// Entry points for adverts. The advertising network is not wired in yet: every hook but the
// reward results does nothing, so that screens can already be bound to them.
class AppAdsSdk : public engine::Asset, public ILoadable {
public:
    engine::CallbackList<> ResponseSuccess;
    engine::CallbackList<> ResponseFailed;

    // Events a network would raise; subscribing is accepted and nothing ever raises them.
    class NeverRaised {
    public:
        NeverRaised& operator+=(const std::function<void()>&) { return *this; }
        NeverRaised& operator-=(const std::function<void()>&) { return *this; }
    };
    NeverRaised onRewardedVideoAdRewardedEvent;
    NeverRaised onInterstitialAdOpenedEvent;
    NeverRaised onBannerAdLoadedEvent;

    int priority() const override { return 3; }
    void Load() override {}

    void ShowInterstitial(std::string placement);
    void ShowReward(std::string placement);
    void ShowBanner() {}
    void LoadBanner() {}
    void HideBanner() {}
    void OnRewardSuccess() { ResponseSuccess.invoke(); }
    void OnRewardFailed() { ResponseFailed.invoke(); }
    void Test();
};

}  // namespace game

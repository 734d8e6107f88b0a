#pragma once
#include <string>

#include "engine/data/Asset.h"
#include "game/loader/Loadable.h"

namespace game {

// Entry points for analytics. Loading starts the analytics SDK; the level hooks are still empty.
class AppAnalyticsSdk : public engine::Asset, public ILoadable {
public:
    // Publisher selection flags; nothing reads them yet.
    bool Wobblecourt = true;
    bool Perivane = false;
    bool Tullowind = false;
    bool gameAnalytics = false;
    bool Firebase = false;

    int priority() const override { return 3; }
    void Load() override;

    void MainMenuLoaded() {}
    void GameplayStarted() {}
    void LevelStarted() {}
    void LevelFailed() {}
    void LevelCompleted() {}
    void PauseGameplay() {}
    void Happytime() {}
    void TrackDesignerEvent(std::string) {}
    void SuggestedRewardedAd(std::string) {}
    void SuggestedRewardedAdTriggered(std::string) {}
    void InviteLink() {}
    void ParseInviteLink() {}
};

}  // namespace game

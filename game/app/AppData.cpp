/*
 * Builds the settings, progress and advertising groups out of the preference store and owns them
 * in one function-local static. Each constructor fixes its items' stored keys and defaults, and
 * making an item reads its saved value. The accessors give null until Initialize has run, and
 * again after Reset.
 */
#include "game/app/AppData.h"

#include "engine/core/Log.h"
#include "game/app/AppConfig.h"
#include "game/loader/Storage.h"

namespace game {

SettingsData::SettingsData() : WithVibration(Key("WithVibration"), true), WithSound(Key("WithSound"), true) {}

UserData::UserData()
    : Level(Key("Level"), 1, [](int stored) {
          // Looked up on every read, so that a test switch in the configuration takes effect at once.
          const AppConfig* config = Storage::Get<AppConfig>();
          return config && config->OverrideLevel ? config->DebugLevel : stored;
      }) {}

AdsData::AdsData()
    : StartDate(Key("StartDate"), engine::DateTime::minValue()),
      WithAd(Key("WithAd"), true),
      HasTakenFirstReward(Key("HasTakenFirstReward"), false),
      WatchedRewardedVideoQtd(Key("WatchedRewardedVideoQtd"), 0),
      WatchedInterstitialQtd(Key("WatchedInterstitialQtd"), 0) {}

AppData::Groups& AppData::groups() {
    static Groups g;
    return g;
}

void AppData::Initialize() {
    auto& g = groups();
    if (g.settings) return;  // once per run
    g.settings = std::make_unique<SettingsData>();
    g.user = std::make_unique<UserData>();
    g.ads = std::make_unique<AdsData>();
    // Still equal to its default means no usable start is stored; once now is saved, later runs
    // read that date and skip this.
    if (g.ads->StartDate.Value() == engine::DateTime::minValue()) g.ads->StartDate.Value(engine::WallClock::nowLocal());
}

// Pointers handed out earlier dangle after this; Initialize can then build the groups again.
void AppData::Reset() { groups() = Groups{}; }

void AppData::IncreaseLevel() {
    UserData* user = User();
    if (!user) {
        engine::Log::error("AppData.IncreaseLevel called before the data groups exist");
        return;
    }
    user->Level.Value(user->Level.Value() + 1);
}

}  // namespace game

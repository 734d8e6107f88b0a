#include "game/app/AppData.h"

#include <fmt/format.h>

#include <optional>

#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "game/app/AppConfig.h"
#include "game/app/AppLogs.h"
#include "game/app/DataSaver.h"
#include "game/loader/Storage.h"

namespace game {

SettingsData::SettingsData() : WithVibration(Key("WithVibration"), true), WithSound(Key("WithSound"), true) {}

namespace {
// The level a run plays: what is stored (or the configuration's test level), unless it is no level
// number at all, which plays the first level and is left in the store as it is.
int playable(int level) { return UserData::IsLevel(level) ? level : 1; }

// A stored count outside its range reads as its default, so that one damaged value neither
// stops the game nor hands the player millions of coins; the others are read as they are.
DataItem<int>::ValueFilter within(int min, int max, int fallback) {
    return [=](int stored) { return stored >= min && stored <= max ? stored : fallback; };
}

void warnOutside(const DataItem<int>& item, int min, int max) {
    if (const int stored = item.StoredValue(); stored < min || stored > max)
        AppLogs::Warning(fmt::format("{}: {}: the stored value {} lies outside {} to {}; reading {}, and the stored value "
                                     "stays until the game next writes it",
                                     engine::Prefs::store().path(), item.Key(), stored, min, max, item.Value()),
                         true);
}
}  // namespace

UserData::UserData()
    : Level(Key("Level"), 1, [](int stored) {
          // Looked up on every read, so that a test switch in the configuration takes effect at once.
          const AppConfig* config = Storage::Get<AppConfig>();
          return playable(config && config->OverrideLevel ? config->DebugLevel : stored);
      }),
      HasFiredShot(Key("HasFiredShot"), false),
      Coins(Key("Coins"), 0, within(0, MaxCoins, 0)),
      BoostLevel(Key("BoostLevel"), 1, within(1, MaxBoostLevel, 1)),
      BoostBullets(Key("BoostBullets"), 0, within(0, MaxBoostBullets, 0)) {
    if (const int stored = Level.StoredValue(); !IsLevel(stored))
        AppLogs::Warning(fmt::format("{}: {}: the stored level {} is not a level number (1 to {}); playing level 1, and "
                                     "the stored value stays until the next win replaces it",
                                     engine::Prefs::store().path(), Level.Key(), stored, MaxLevel),
                         true);
    if (const AppConfig* config = Storage::Get<AppConfig>(); config && config->OverrideLevel && !IsLevel(config->DebugLevel))
        AppLogs::Warning(fmt::format("AppConfig: DebugLevel {} is not a level number (1 to {}); playing level 1",
                                     config->DebugLevel, MaxLevel),
                         true);
    warnOutside(Coins, 0, MaxCoins);
    warnOutside(BoostLevel, 1, MaxBoostLevel);
    warnOutside(BoostBullets, 0, MaxBoostBullets);
}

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
    if (g.startLevel) g.user->Level.HoldInMemory(*g.startLevel);
    if (g.ads->StartDate.Value() == engine::DateTime::minValue()) g.ads->StartDate.Value(engine::WallClock::nowLocal());
}

void AppData::StartAt(int level) { groups().startLevel = level; }

// Pointers handed out earlier dangle after this; Initialize can then build the groups again.
void AppData::Reset() { groups() = Groups{}; }

namespace {
UserData* userOrReport(const char* operation) {
    UserData* user = AppData::User();
    if (!user) engine::Log::error(std::string("AppData.") + operation + " called before the data groups exist");
    return user;
}

// The level after the one the run plays, or nothing past the last level number.
std::optional<int> following(const UserData& user) {
    const int level = user.Level.Value();
    if (level < UserData::MaxLevel) return level + 1;
    AppLogs::Warning(fmt::format("{}: level {} is the last level number; the level stays", user.Level.Key(), level), true);
    return std::nullopt;
}
}  // namespace

void AppData::IncreaseLevel() {
    UserData* user = userOrReport("IncreaseLevel");
    if (!user) return;
    // After a win that is stored already, adding one more would skip a level.
    if (auto& won = groups().wonLevel) {
        user->Level.Value(*won);
        won.reset();
        return;
    }
    if (auto next = following(*user)) user->Level.Value(*next);
}

void AppData::LevelWon() {
    UserData* user = userOrReport("LevelWon");
    if (!user) return;
    auto& won = groups().wonLevel;
    if (won) return;  // this win is stored already
    auto next = following(*user);
    if (!next) return;
    won = *next;
    user->Level.Store(*next);
}

void AppData::NextLevel() {
    UserData* user = userOrReport("NextLevel");
    if (!user) return;
    auto& won = groups().wonLevel;
    if (!won) {
        engine::Log::error("AppData.NextLevel without a won level: LevelWon stores a win and must come first; "
                           "the level stays");
        return;
    }
    user->Level.Value(*won);
    won.reset();
}

}  // namespace game

#pragma once
#include <memory>
#include <string>

#include "engine/core/DateTime.h"
#include "engine/data/Asset.h"
#include "game/app/DataItem.h"

namespace game {

// Player settings.
class SettingsData {
public:
    SettingsData();
    DataItem<bool> WithVibration;
    DataItem<bool> WithSound;

private:
    static std::string Key(const std::string& key) { return "Settings_" + key; }
};

// Progress.
class UserData {
public:
    UserData();
    // Reads as the configuration's DebugLevel while its OverrideLevel is on.
    DataItem<int> Level;

private:
    static std::string Key(const std::string& key) { return "User_" + key; }
};

// Advertising bookkeeping.
class AdsData {
public:
    AdsData();
    DataItem<engine::DateTime> StartDate;  // the first run's start, local time
    DataItem<bool> WithAd;
    DataItem<bool> HasTakenFirstReward;
    DataItem<int> WatchedRewardedVideoQtd;
    DataItem<int> WatchedInterstitialQtd;

private:
    static std::string Key(const std::string& key) { return "Ads_" + key; }
};

// Makes the three data groups at start-up and hands them to all code. An AppData asset is also a
// target for callback lists (IncreaseLevel).
class AppData : public engine::Asset {
public:
    static SettingsData* Settings() { return groups().settings.get(); }
    static UserData* User() { return groups().user.get(); }
    static AdsData* Ads() { return groups().ads.get(); }

    void IncreaseLevel();

    // Bound to the start-up stage just before the first scene loads.
    static void Initialize();
    // Drops the groups at engine shutdown.
    static void Reset();

private:
    struct Groups {
        std::unique_ptr<SettingsData> settings;
        std::unique_ptr<UserData> user;
        std::unique_ptr<AdsData> ads;
    };
    static Groups& groups();
};

}  // namespace game

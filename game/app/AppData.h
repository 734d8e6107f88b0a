#pragma once
#include <memory>
#include <optional>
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
    // Reads as the configuration's DebugLevel while its OverrideLevel is on. A stored (or debug)
    // value outside 1..MaxLevel reads as 1, with one warning at start-up; the store keeps it.
    DataItem<int> Level;
    // Whether the player has ever fired a shot: the first level's hand stops teaching for good.
    DataItem<bool> HasFiredShot;
    // A level a minute for two years; what lies above is damage or a hand edit.
    static constexpr int MaxLevel = 1000000;
    static bool IsLevel(int level) { return level >= 1 && level <= MaxLevel; }

    // The coins won so far. A stored count outside 0..MaxCoins (damage, a hand edit) reads as 0,
    // with one warning at start-up; the store keeps it until the next win or purchase writes over it.
    DataItem<int> Coins;
    static constexpr int MaxCoins = 9999999;  // seven digits, what the counters have room for
    // The level of the extra-bullet boost, 1 before any purchase; its price follows from it. Outside
    // 1..MaxBoostLevel it reads as 1, as the coins do.
    DataItem<int> BoostLevel;
    static constexpr int MaxBoostLevel = 999;
    // Extra bullets bought and not yet given: the next level played starts with them. Outside
    // 0..MaxBoostBullets it reads as 0, as the coins do.
    DataItem<int> BoostBullets;
    static constexpr int MaxBoostBullets = 9;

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
// target for callback lists (IncreaseLevel, LevelWon, NextLevel).
class AppData : public engine::Asset {
public:
    static SettingsData* Settings() { return groups().settings.get(); }
    static UserData* User() { return groups().user.get(); }
    static AdsData* Ads() { return groups().ads.get(); }

    // Adds one to the level (not past MaxLevel); after a stored win, moves on to it instead.
    void IncreaseLevel();
    // A win is progress at once, so that a player who leaves on the complete panel comes back to
    // the next level: the level after the one played is stored, while this run keeps reading the
    // level it plays until NextLevel. A second call before NextLevel stores nothing more.
    void LevelWon();
    // Moves this run on to the level the win stored; without a stored win, the level stays.
    void NextLevel();

    // Bound to the start-up stage just before the first scene loads.
    static void Initialize();
    // Makes the run start at this level and keep its progress in memory, leaving the stored level
    // as it is (a designer's start at the level being worked on). Takes effect at Initialize.
    static void StartAt(int level);
    // Drops the groups at engine shutdown.
    static void Reset();

private:
    struct Groups {
        std::unique_ptr<SettingsData> settings;
        std::unique_ptr<UserData> user;
        std::unique_ptr<AdsData> ads;
        std::optional<int> wonLevel;  // stored by LevelWon, not yet played
        std::optional<int> startLevel;  // from StartAt
    };
    static Groups& groups();
};

}  // namespace game

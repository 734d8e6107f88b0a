// Stored values read back as the game reads them at start-up. The input is the store's entries,
// one a line: "key=text" stores a text, "key#number" a whole number (so a key the game reads as a
// number may hold text, and the other way round). The game's data groups are then made from that
// store, as at start-up, along with items holding JSON objects; every read must give a value (the
// fallback at worst) and never throw or crash. What was read, read a second time from the store as
// it is now (after any repair of a damaged date), must be the same.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/DateTime.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "game/app/AppData.h"
#include "game/app/DataItem.h"
#include "game/app/DataSaver.h"
#include "fuzz/Steady.h"

namespace {

struct Badge : game::IKeyData {
    std::string name;
    int count = 0;
    std::string key;
    std::string Key() const override { return key; }
    void Key(std::string k) override { key = std::move(k); }
    bool operator==(const Badge& o) const { return name == o.name && count == o.count && key == o.key; }
};
void from_json(const nlohmann::json& j, Badge& b) {
    j.at("name").get_to(b.name);
    j.at("count").get_to(b.count);
}

void storeEntries(std::string_view text) {
    engine::PrefStore& store = engine::Prefs::store();
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::size_t at = line.find_first_of("=#");
        if (at == std::string_view::npos) continue;
        const std::string key(line.substr(0, at));
        const std::string_view value = line.substr(at + 1);
        if (line[at] == '=') {
            store.setString(key, std::string(value));
        } else {
            int number = 0;
            const auto [stop, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
            if (ec == std::errc() && stop == value.data() + value.size()) store.setInt(key, number);
        }
    }
}

template <class T>
void readsTheSameAgain(const game::DataItem<T>& item) {
    // What was read, before an item's read hook (the level's, say, which plays level 1 for a stored
    // value that is no level): a second read must find the same.
    if (!(game::DataItem<T>(item.Key(), item.DefaultValue()).StoredValue() == item.StoredValue())) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::steadyRun();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Log::clear();
    engine::Prefs::use(engine::PrefStore::openInMemory());
    game::DataSaver::forgetUnsaved();
    game::AppData::Reset();
    storeEntries(std::string_view(reinterpret_cast<const char*>(data), size));

    game::AppData::Initialize();
    const game::SettingsData& settings = *game::AppData::Settings();
    const game::UserData& user = *game::AppData::User();
    const game::AdsData& ads = *game::AppData::Ads();
    readsTheSameAgain(settings.WithVibration);
    readsTheSameAgain(settings.WithSound);
    readsTheSameAgain(user.Level);
    readsTheSameAgain(ads.StartDate);
    readsTheSameAgain(ads.WithAd);
    readsTheSameAgain(ads.HasTakenFirstReward);
    readsTheSameAgain(ads.WatchedRewardedVideoQtd);
    readsTheSameAgain(ads.WatchedInterstitialQtd);
    // The first start's date is recorded when nothing readable was stored.
    if (ads.StartDate.Value() == engine::DateTime::minValue()) __builtin_trap();

    Badge none;
    none.name = "none";
    readsTheSameAgain(game::DataItem<Badge>("Fuzz_Badge", none));
    readsTheSameAgain(game::DataItem<std::vector<int>>("Fuzz_List", {}));
    readsTheSameAgain(game::DataItem<std::map<std::string, std::string>>("Fuzz_Names", {}));
    readsTheSameAgain(game::DataItem<std::string>("Fuzz_Text", "none"));

    // Any stored text read as a date gives a date or the fallback, and the same the second time,
    // whatever fallback that read passes.
    const engine::DateTime fallback = *engine::DateTime::fromCivil(2020, 6, 15, 12, 0, 0);
    for (const auto& e : engine::Prefs::store().entries()) {
        if (e.kind != engine::PrefStore::Kind::Text || e.textValue.empty()) continue;
        const engine::DateTime first = game::DataSaver::GetDateTime(e.key, fallback);
        if (game::DataSaver::GetDateTime(e.key, engine::DateTime::minValue()) != first) __builtin_trap();
    }
    game::AppData::Reset();
    engine::Prefs::use(nullptr);
    return 0;
}

#include "game/app/DataSaver.h"

#include <charconv>

namespace game {

using engine::DateTime;
using engine::Prefs;

int DataSaver::GetInt(const std::string& key, int defaultValue) { return Prefs::store().getInt(key, defaultValue); }

void DataSaver::SetInt(const std::string& key, int value) { Prefs::store().setInt(key, value); }

std::string DataSaver::GetString(const std::string& key, const std::string& defaultValue) {
    return Prefs::store().getString(key, defaultValue);
}

void DataSaver::SetString(const std::string& key, const std::string& value) { Prefs::store().setString(key, value); }

bool DataSaver::GetBool(const std::string& key, bool defaultValue) {
    return Prefs::store().getInt(key, defaultValue ? 1 : 0) == 1;
}

void DataSaver::SetBool(const std::string& key, bool value) { Prefs::store().setInt(key, value ? 1 : 0); }

DateTime DataSaver::GetDateTime(const std::string& key, DateTime defaultValue) {
    auto& store = Prefs::store();
    std::string text = store.getString(key, "");
    if (text.empty()) return defaultValue;
    if (auto parsed = DateTime::parseGeneral(text)) return *parsed;

    // Not the general form; the other form a date may have been saved in is a count of seconds
    // since 1970, UTC.
    text = store.getString(key, std::to_string(defaultValue.toUnixSeconds()));
    int64_t seconds = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error == std::errc() && end == text.data() + text.size()) {
        if (auto converted = DateTime::fromUnixSeconds(seconds)) {
            store.setString(key, converted->formatGeneral());
            return *converted;
        }
    }
    // Unreadable: overwrite it so the next read is clean instead of failing every time.
    store.setString(key, defaultValue.formatGeneral());
    return defaultValue;
}

void DataSaver::SetDateTime(const std::string& key, DateTime value) {
    Prefs::store().setString(key, value.formatGeneral());
}

}  // namespace game

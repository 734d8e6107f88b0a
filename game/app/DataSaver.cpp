#include "game/app/DataSaver.h"

#include <charconv>
#include <optional>
#include <string_view>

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

namespace {
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A whole number as the invariant culture reads one: blanks around it and a sign in front are
// fine ("+60", " 60 "), nothing else is.
std::optional<int64_t> readInteger(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    }
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}
}  // namespace

DateTime DataSaver::GetDateTime(const std::string& key, DateTime defaultValue) {
    auto& store = Prefs::store();
    std::string text = store.getString(key, "");
    if (text.empty()) return defaultValue;
    // Any form the invariant culture reads is kept as it is stored: the game writes its own form
    // the next time it writes the date, and a player's first-start date is never lost to a form.
    if (auto parsed = DateTime::parseInvariant(text)) return *parsed;

    // Not a date; the other form a date may have been saved in is a count of seconds since 1970,
    // UTC, which is turned into the general form the first time it is read.
    text = store.getString(key, std::to_string(defaultValue.toUnixSeconds()));
    if (auto seconds = readInteger(text)) {
        if (auto converted = DateTime::fromUnixSeconds(*seconds)) {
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

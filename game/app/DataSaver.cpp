#include "game/app/DataSaver.h"

#include "game/app/AppLogs.h"

#include <charconv>
#include <map>
#include <set>
#include <variant>
#include <optional>
#include <string_view>

namespace game {

using engine::DateTime;
using engine::Prefs;

namespace {

// Writes the store could not take (a full disk, a read-only file): kept in memory, read back from
// here, and retried before the next write, so that the game plays on and nothing it was told is lost
// while the process lives. Each key warns once per failure, not once per retry.
struct Pending {
    std::map<std::string, std::variant<int, std::string>> values;
    std::set<std::string> warned;
    std::string lastReason;  // why the store refused the last write it refused
};
Pending& pending() {
    static Pending p;
    return p;
}

bool tryWrite(const std::string& key, const std::variant<int, std::string>& value) {
    try {
        if (const int* i = std::get_if<int>(&value)) Prefs::store().setInt(key, *i);
        else Prefs::store().setString(key, std::get<std::string>(value));
        return true;
    } catch (const engine::Error& e) {
        pending().lastReason = e.bare();
        if (pending().warned.insert(key).second)
            AppLogs::Warning("could not save \"" + key + "\": " + e.bare() + "; the value is kept in memory and the write is "
                             "retried at the next save",
                             true);
        return false;
    }
}

void write(const std::string& key, std::variant<int, std::string> value) {
    auto& p = pending();
    for (auto it = p.values.begin(); it != p.values.end();) {
        if (it->first != key && tryWrite(it->first, it->second)) {
            p.warned.erase(it->first);
            it = p.values.erase(it);
        } else {
            ++it;
        }
    }
    if (tryWrite(key, value)) {
        p.values.erase(key);
        p.warned.erase(key);
    } else {
        p.values[key] = std::move(value);
    }
}

}  // namespace

int DataSaver::GetInt(const std::string& key, int defaultValue) {
    if (auto it = pending().values.find(key); it != pending().values.end())
        if (const int* i = std::get_if<int>(&it->second)) return *i;
    return Prefs::store().getInt(key, defaultValue);
}

void DataSaver::SetInt(const std::string& key, int value) { write(key, value); }

std::string DataSaver::GetString(const std::string& key, const std::string& defaultValue) {
    if (auto it = pending().values.find(key); it != pending().values.end())
        if (const std::string* t = std::get_if<std::string>(&it->second)) return *t;
    return Prefs::store().getString(key, defaultValue);
}

void DataSaver::SetString(const std::string& key, const std::string& value) { write(key, value); }

bool DataSaver::GetBool(const std::string& key, bool defaultValue) { return GetInt(key, defaultValue ? 1 : 0) == 1; }

void DataSaver::SetBool(const std::string& key, bool value) { SetInt(key, value ? 1 : 0); }

bool DataSaver::numbersFitAnInteger(const nlohmann::json& value) {
    if (value.is_number_float()) {
        const double d = value.get<double>();
        return d > -2147483649.0 && d < 2147483648.0;
    }
    if (value.is_structured())
        for (const auto& item : value)
            if (!numbersFitAnInteger(item)) return false;
    return true;
}

bool DataSaver::flush() {
    auto& p = pending();
    for (auto it = p.values.begin(); it != p.values.end();) {
        if (tryWrite(it->first, it->second)) {
            p.warned.erase(it->first);
            it = p.values.erase(it);
        } else {
            ++it;
        }
    }
    if (p.values.empty()) return true;
    std::string keys;
    for (const auto& [key, value] : p.values) keys += (keys.empty() ? "\"" : ", \"") + key + "\"";
    AppLogs::Error("could not save " + keys + " before the end of the run (" + p.lastReason + "); " +
                       (p.values.size() == 1 ? "this value is" : "these values are") + " lost",
                   true);
    return false;
}

std::size_t DataSaver::unsavedCount() { return pending().values.size(); }

void DataSaver::forgetUnsaved() { pending() = Pending{}; }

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
    std::string text = GetString(key, "");
    if (text.empty()) return defaultValue;
    // Any form the invariant culture reads is kept as it is stored: the game writes its own form
    // the next time it writes the date, and a player's first-start date is never lost to a form.
    if (auto parsed = DateTime::parseInvariant(text)) return *parsed;

    // Not a date; the other form a date may have been saved in is a count of seconds since 1970,
    // UTC, which is turned into the general form the first time it is read.
    text = GetString(key, std::to_string(defaultValue.toUnixSeconds()));
    if (auto seconds = readInteger(text)) {
        if (auto converted = DateTime::fromUnixSeconds(*seconds)) {
            SetString(key, converted->formatGeneral());
            return *converted;
        }
    }
    // Unreadable: overwrite it so the next read is clean instead of failing every time.
    SetString(key, defaultValue.formatGeneral());
    return defaultValue;
}

void DataSaver::SetDateTime(const std::string& key, DateTime value) {
    SetString(key, value.formatGeneral());
}

}  // namespace game

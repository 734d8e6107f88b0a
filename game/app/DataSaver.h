#pragma once
#include <nlohmann/json.hpp>

#include <string>

#include "engine/core/DateTime.h"
#include "engine/core/Error.h"
#include "engine/prefs/PrefStore.h"

namespace game {

// Everything the game keeps between sessions goes through here, typed, onto engine::Prefs::store().
// Reads never fail on a stored value of the wrong kind: they fall back to the default (and the
// store logs it), and writes never stop the game (see unsavedCount). Unreadable dates are even repaired in place, so a bad entry is dealt with once
// rather than on every read.
class DataSaver {
public:
    DataSaver() = delete;

    static int GetInt(const std::string& key, int defaultValue);
    static void SetInt(const std::string& key, int value);
    static std::string GetString(const std::string& key, const std::string& defaultValue);
    static void SetString(const std::string& key, const std::string& value);

    // Stored as the integer 1 or 0; only 1 reads as true.
    static bool GetBool(const std::string& key, bool defaultValue = false);
    static void SetBool(const std::string& key, bool value);

    // Stored as "MM/dd/yyyy HH:mm:ss", so whole seconds only. Read in every form the invariant
    // culture reads (DateTime::parseInvariant), which stays as stored; a stored count of seconds
    // since 1970 is turned into the written form; only what is neither is replaced by the default.
    static engine::DateTime GetDateTime(const std::string& key, engine::DateTime defaultValue);
    static void SetDateTime(const std::string& key, engine::DateTime value);

    // Stored as compact JSON text. Nothing stored gives T{}; text that does not read as a T throws
    // engine::Error naming the key and leaves the entry alone.
    template <class T>
    static T GetObject(const std::string& key) {
        std::string text = GetString(key, "");
        if (text.empty()) return T{};
        try {
            nlohmann::json parsed = nlohmann::json::parse(text);
            // The JSON reader turns a fractional number into an integer field with an unchecked
            // cast, which is undefined past the integer's range; stored text is outside input.
            if (!numbersFitAnInteger(parsed))
                throw engine::Error(engine::Prefs::store().path(), key,
                                    "the stored object does not read back: a number lies beyond ±2^31");
            return parsed.get<T>();
        } catch (const nlohmann::json::exception& e) {
            throw engine::Error(engine::Prefs::store().path(), key,
                                std::string("the stored object does not read back: ") + e.what());
        }
    }
    template <class T>
    static void SetObject(const std::string& key, const T& value) {
        SetString(key, nlohmann::json(value).dump());
    }

    // False when a fractional number anywhere in `value` lies outside the range of a 32-bit integer.
    static bool numbersFitAnInteger(const nlohmann::json& value);

    // A write the store refuses (a full disk, a read-only file) does not stop the game: the value is
    // kept in memory and read back from there, one warning names the key and the reason, and the
    // write is tried again before the next one. These count and drop what is still unsaved.
    // The last chance at the end of a run (quit, a closed window, a signal, a hidden page): every
    // value still held in memory is written. Each one the store still refuses is named in one log
    // line; true when nothing is left unsaved.
    static bool flush();
    static std::size_t unsavedCount();
    static void forgetUnsaved();
};

}  // namespace game

#pragma once
#include <concepts>
#include <functional>
#include <string>
#include <type_traits>

#include "engine/core/DateTime.h"
#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "game/app/DataSaver.h"

namespace game {

// A value stored as JSON that wants to know the key it was stored under.
class IKeyData {
public:
    virtual ~IKeyData() = default;
    virtual std::string Key() const = 0;
    virtual void Key(std::string key) = 0;
};

// A persisted value: read from the preference store once, when the item is made, kept in memory,
// and written back on every write, also when the value does not change.
template <class T>
class DataItem {
public:
    // What readers see, given the cached value.
    using ValueFilter = std::function<T(T)>;

    DataItem(std::string key, T defaultValue, ValueFilter getValue = nullptr)
        : key_(std::move(key)), value_(defaultValue), DefaultValue_(std::move(defaultValue)),
          _getValue(std::move(getValue)) {
        UpdateValue();
    }

    T Value() const { return _getValue ? _getValue(value_) : value_; }
    void Value(T v) {
        value_ = std::move(v);
        Store(value_);
    }
    // Writes the store without changing what this run reads (nothing while the item is held in
    // memory).
    void Store(const T& v) {
        if (inMemoryOnly_) return;
        if constexpr (std::is_same_v<T, int>) DataSaver::SetInt(key_, v);
        else if constexpr (std::is_same_v<T, std::string>) DataSaver::SetString(key_, v);
        else if constexpr (std::is_same_v<T, bool>) DataSaver::SetBool(key_, v);
        else if constexpr (std::is_same_v<T, engine::DateTime>) DataSaver::SetDateTime(key_, v);
        else DataSaver::SetObject<T>(key_, v);
    }
    // From now on the run reads and writes v in memory only: the store keeps what it had, as when
    // a developer starts at another level than the player's.
    void HoldInMemory(T v) {
        value_ = std::move(v);
        inMemoryOnly_ = true;
    }
    bool InMemoryOnly() const { return inMemoryOnly_; }

    const std::string& Key() const { return key_; }
    // What was read from the store or last written, before the read hook.
    const T& StoredValue() const { return value_; }
    const T& DefaultValue() const { return DefaultValue_; }

private:
    void UpdateValue() {
        if constexpr (std::is_same_v<T, int>) value_ = DataSaver::GetInt(key_, DefaultValue_);
        else if constexpr (std::is_same_v<T, std::string>) value_ = DataSaver::GetString(key_, DefaultValue_);
        else if constexpr (std::is_same_v<T, bool>) value_ = DataSaver::GetBool(key_, DefaultValue_);
        else if constexpr (std::is_same_v<T, engine::DateTime>) value_ = DataSaver::GetDateTime(key_, DefaultValue_);
        else {
            // An absent entry keeps the item's own default rather than the type's empty value.
            value_ = DefaultValue_;
            if (engine::Prefs::store().hasKey(key_)) {
                // A stored text that no longer reads back (damaged, or written by another version)
                // must not stop the game from starting: the item plays on with its default, and
                // the entry stays as it is until the game next writes it.
                try {
                    value_ = DataSaver::GetObject<T>(key_);
                } catch (const engine::Error& e) {
                    engine::Log::warning(std::string(e.what()) + "; using the default");
                }
            }
            if constexpr (std::derived_from<T, IKeyData>) value_.Key(key_);
        }
    }

    std::string key_;
    T value_;
    T DefaultValue_;
    ValueFilter _getValue;
    bool inMemoryOnly_ = false;
};

}  // namespace game

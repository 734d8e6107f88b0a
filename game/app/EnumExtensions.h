#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/core/Error.h"
#include "engine/data/Reflection.h"

namespace game {

struct EnumExtensions {
    // The member name reflection knows `value` by; nullopt for a value no member has (a flag
    // combination included). An enumeration that was never registered throws engine::Error: that
    // is a missing registration, which a quiet nullopt would pass off as an odd value.
    template <class E>
        requires std::is_enum_v<E>
    static std::optional<std::string> Name(E value) {
        const engine::EnumInfo* info = engine::TypeRegistry::findEnum(typeid(E));
        if (!info) throw engine::Error(std::string("enumeration ") + typeid(E).name() + " is not registered");
        if (const std::string* name = info->nameOf(static_cast<std::int64_t>(value))) return *name;
        return std::nullopt;
    }
};

}  // namespace game

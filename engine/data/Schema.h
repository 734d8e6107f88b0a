#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "engine/data/Reflection.h"

namespace engine {

// JSON Schemas of the content files, made from the reflection registry, so that a designer's
// editor completes type names, field keys and enumeration members and flags a misspelt key
// before the game ever loads the file. Field metadata (tooltip, label, box, minimum, unit,
// shown-only-while) travels as standard annotations or "x-" keywords.
enum class SchemaKind { Asset, Scene, Template };
Json contentSchema(SchemaKind kind);

// A reader's summary of one type: base, fields with their metadata, methods with their argument.
std::string describeType(const TypeInfo& type);

}  // namespace engine

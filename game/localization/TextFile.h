#pragma once
#include <string>

#include "engine/data/Reflection.h"

namespace game {

// A text file of the content folder named by its path with its extension, written in data as
// {"asset": "Localization/English.xml"}.
struct TextFile {
    std::string path;
};

// The whole text of the file; throws engine::Error naming it when it cannot be read.
std::string readTextFile(const TextFile& file);
// The file as messages show it: "content/Localization/English.xml".
std::string displayTextFile(const TextFile& file);

}  // namespace game

namespace engine {
template <>
struct Codec<game::TextFile> {
    static void read(game::TextFile& v, const Json& j, const LoadContext& c, const std::string& p);
    static Json write(const game::TextFile& v) { return v.path; }
    static Json schema() { return {{"$ref", "#/$defs/assetRef"}}; }
};
}  // namespace engine

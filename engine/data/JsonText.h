#pragma once
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace engine {

// How deep arrays and objects may nest in one content file. An object of a scene or template
// costs two levels (itself and its "children" list), so trees nearly 10,000 levels deep load; nothing
// the game ships comes near it. Deeper files are refused with the line and column where the limit
// is crossed, before anything is built from them.
inline constexpr std::size_t kMaxJsonNesting = 20'000;

// Parses the text of a content file. Everything that makes it unusable is an engine::Error naming
// `file` and the place: malformed JSON, a number too large for a double and nesting beyond
// kMaxJsonNesting by line and column, a key given twice in one object by the JSON pointer of the
// second one (with its line and column in the message).
nlohmann::json parseJsonText(const std::string& text, const std::string& file);

// One reference token of a JSON pointer (RFC 6901): "~" becomes "~0" and "/" becomes "~1".
std::string pointerToken(std::string_view key);

// "line 3, column 14" for the byte at 1-based offset `byte` of `text`.
std::string lineAndColumn(std::string_view text, std::size_t byte);

}  // namespace engine

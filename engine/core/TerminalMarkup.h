#pragma once
#include <string>

namespace engine {

// The rich-text markup of log lines (<color=red>, <b>, <i>, <u>, <size=...> and their closing tags)
// for a terminal: as escape sequences when `colours`, taken out otherwise (a file, a pipe, CI logs).
// Anything else that looks like a tag is kept as typed.
std::string renderMarkup(const std::string& text, bool colours);

}  // namespace engine

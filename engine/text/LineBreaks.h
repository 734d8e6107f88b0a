#pragma once
#include <cstddef>

namespace engine::text {

// Where a line may end, per character: after character i the line may break (`Allow`), must break
// (`Must`, a hard line break, and the last character) or may not (`None`).
enum class BreakAfter : char { Must = 0, Allow = 1, None = 2, Inside = 3 };

// Unicode's line-breaking rules: on the desktop through libunibreak (LineBreaksUnibreak.cpp); in the
// browser build, whose archive holds no libunibreak source, through the rules below
// (LineBreaksOwn.cpp). CMake compiles exactly one of the two.
void findLineBreaks(const char32_t* chars, std::size_t count, BreakAfter* out);

// The engine's own subset of those rules (LineBreaksBasic.cpp), built everywhere so that the
// desktop tests hold it against libunibreak.
void findBasicLineBreaks(const char32_t* chars, std::size_t count, BreakAfter* out);

}  // namespace engine::text

/*
 * Hands the line break search to the engine's own rules.
 */
#include "engine/text/LineBreaks.h"

namespace engine::text {

void findLineBreaks(const char32_t* chars, std::size_t count, BreakAfter* out) { findBasicLineBreaks(chars, count, out); }

}  // namespace engine::text

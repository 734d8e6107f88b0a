/*
 * Finds line breaks with libunibreak, which writes its results straight into the caller's array.
 */
#include <linebreak.h>

#include <mutex>

#include "engine/text/LineBreaks.h"

namespace engine::text {

// The array is passed as plain chars, so these values must match the library's.
static_assert(static_cast<char>(BreakAfter::Must) == LINEBREAK_MUSTBREAK);
static_assert(static_cast<char>(BreakAfter::Allow) == LINEBREAK_ALLOWBREAK);
static_assert(static_cast<char>(BreakAfter::None) == LINEBREAK_NOBREAK);
static_assert(static_cast<char>(BreakAfter::Inside) == LINEBREAK_INSIDEACHAR);

void findLineBreaks(const char32_t* chars, std::size_t count, BreakAfter* out) {
    static std::once_flag once;
    // Sets up the library once, even when threads arrive together.
    std::call_once(once, [] { init_linebreak(); });
    set_linebreaks_utf32(reinterpret_cast<const utf32_t*>(chars), count, "", reinterpret_cast<char*>(out));
}

}  // namespace engine::text

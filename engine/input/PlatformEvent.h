#pragma once
#include <cstdint>

#include "engine/core/Math.h"
#include "engine/core/PixelSize.h"

namespace engine {

// The raw input every platform backend reports and the pointer policy reads: it sits here, below
// the backends, so that input needs nothing of platform.

// Keys the engine itself reacts to; everything else a platform sees is dropped.
enum class PlatformKey { Other, F3, Escape };

// What a platform reports between frames, in the order it happened. Mouse and touch arrive alike:
// one pointer per mouse or finger, each with its own id.
struct PlatformEvent {
    enum class Kind {
        PointerDown,
        PointerMove,
        PointerUp,
        PointerCancel,  // its release will not be reported (pointerId kEveryPointer: no release will)
        Resize,         // windowSize and drawableSize are the new sizes
        FocusLost,      // the window went to the background (or the tab was hidden)
        FocusGained,
        Key,            // a key went down
        Quit,           // the user closed the window
    };
    Kind kind = Kind::PointerMove;

    // Pointers. 0 is the mouse; a touch is 1 + the platform's finger number. `synthesized` marks a
    // mouse event the platform made up from a touch it also reports, so a tap counts once.
    std::int64_t pointerId = 0;
    static constexpr std::int64_t kEveryPointer = -1;
    bool synthesized = false;
    // Window pixels (not drawable pixels), origin at the upper left, as platforms report them.
    Vec2 position{0, 0};

    // Resize (and filled on every event for convenience).
    PixelSize windowSize;
    PixelSize drawableSize;  // larger than windowSize on a HiDPI screen

    PlatformKey key = PlatformKey::Other;
};

}  // namespace engine

#pragma once
#include <cstdint>
#include <optional>

#include "engine/input/Input.h"
#include "engine/platform/Platform.h"

namespace engine {

// Turns a platform's pointers into the one primary pointer the game reads (the same PointerEvents
// a scripted timeline produces), in the game screen's pixels with the origin at the lower left:
//  - the first pointer to go down is the primary until it goes up; other fingers are ignored, so a
//    second finger does not break a held aim;
//  - mouse events a platform synthesizes from touches are dropped, the touches count, so a tap
//    counts once;
//  - a move with nothing held still moves the pointer (a mouse hovering), an up without its down
//    is dropped.
class PointerRouter {
public:
    // Window pixels (origin upper left) to screen pixels (origin lower left); (0, 0) for an empty window.
    static Vec2 toScreen(Vec2 window, PixelSize windowSize, PixelSize screen);
    // The game screen for a drawable: the reference height and the drawable's shape. Nothing for an
    // empty drawable (a minimized window, or one resized to nothing): the screen stays as it was.
    static std::optional<PixelSize> fitScreen(PixelSize drawable, int referenceHeight);

    std::optional<PointerEvent> route(const PlatformEvent& e, PixelSize screen);
    bool held() const { return primary_.has_value(); }
    // Forgets the held pointer (focus lost: the platform will not report its release).
    std::optional<PointerEvent> cancel();

private:
    std::optional<std::int64_t> primary_;
    Vec2 last_{0, 0};
};

}  // namespace engine

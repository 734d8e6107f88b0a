#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/PlatformEvent.h"

namespace engine {

// Turns a platform's pointers into the one primary pointer the game reads (the same PointerEvents
// a scripted timeline produces), in the game screen's pixels with the origin at the lower left:
//  - the first pointer to go down is the primary until it goes up; other fingers are ignored, so a
//    second finger does not break a held aim;
//  - mouse events a platform synthesizes from touches are dropped, the touches count, so a tap
//    counts once;
//  - a move with nothing held still moves the pointer (a mouse hovering), an up without its down
//    is dropped;
//  - a press whose release will never come ends in a cancel, not an up, so a lost finger fires
//    nothing: when the platform says so (focus lost, the system took the touch), and when the held
//    pointer goes down again, which a pointer still held cannot do (its release was lost).
class PointerRouter {
public:
    // Window pixels (origin upper left) to screen pixels (origin lower left); (0, 0) for an empty window.
    static Vec2 toScreen(Vec2 window, PixelSize windowSize, PixelSize screen);
    // The game screen for a drawable: the reference height and the drawable's shape. Nothing for an
    // empty drawable (a minimized window, or one resized to nothing): the screen stays as it was.
    static std::optional<PixelSize> fitScreen(PixelSize drawable, int referenceHeight);

    // What the game reads of one platform event, in order: mostly one event or none, a cancel and
    // a press when a lost press is followed by a new one.
    std::vector<PointerEvent> route(const PlatformEvent& e, PixelSize screen);
    bool held() const { return primary_.has_value(); }
    // Ends the held press without a release (the platform will not report it).
    std::optional<PointerEvent> cancel();

private:
    std::optional<std::int64_t> primary_;
    Vec2 last_{0, 0};
};

}  // namespace engine

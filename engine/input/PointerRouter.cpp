/*
 * Reduces mouse and finger events to one primary pointer in screen pixels. route filters each
 * platform event against primary_, the id of the held press, and converts its position with
 * toScreen; cancel ends that press at last_, the latest position reported.
 */
#include "engine/input/PointerRouter.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Scales each axis on its own and flips y: in an 800x600 window with a 1600x1200 screen, (100,
// 150) becomes (200, 900).
Vec2 PointerRouter::toScreen(Vec2 window, PixelSize windowSize, PixelSize screen) {
    if (windowSize.empty()) return {0, 0};
    const float sx = static_cast<float>(screen.width) / static_cast<float>(windowSize.width);
    const float sy = static_cast<float>(screen.height) / static_cast<float>(windowSize.height);
    return {window.x * sx, (static_cast<float>(windowSize.height) - window.y) * sy};
}

std::optional<PixelSize> PointerRouter::fitScreen(PixelSize drawable, int referenceHeight) {
    if (drawable.empty() || referenceHeight <= 0) return std::nullopt;
    // A reference height of 720 and a 1920x1080 drawable give 1280x720; the clamp keeps a very
    // thin drawable from rounding to width 0.
    const double width = static_cast<double>(referenceHeight) * drawable.width / drawable.height;
    return PixelSize{std::clamp(static_cast<int>(std::lround(width)), 1, 1 << 16), referenceHeight};
}

std::vector<PointerEvent> PointerRouter::route(const PlatformEvent& e, PixelSize screen) {
    using K = PlatformEvent::Kind;
    std::vector<PointerEvent> out;
    if (e.kind == K::PointerCancel) {
        if (primary_ && (e.pointerId == PlatformEvent::kEveryPointer || e.pointerId == *primary_)) out.push_back(*cancel());
        return out;
    }
    if (e.kind != K::PointerDown && e.kind != K::PointerMove && e.kind != K::PointerUp) return out;
    if (e.synthesized) return out;
    PointerEvent p;
    p.position = toScreen(e.position, e.windowSize, screen);
    switch (e.kind) {
        case K::PointerDown:
            // The cancel clears primary_, so the next check lets this press through; with another
            // pointer held, that check drops it.
            if (primary_ && *primary_ == e.pointerId) out.push_back(*cancel());
            if (primary_) return out;
            primary_ = e.pointerId;
            p.kind = PointerEvent::Kind::Down;
            break;
        case K::PointerMove:
            // A hovering mouse moves the pointer; a finger that is not the primary does not.
            if (primary_ ? *primary_ != e.pointerId : e.pointerId != 0) return out;
            p.kind = PointerEvent::Kind::Move;
            break;
        default:
            if (!primary_ || *primary_ != e.pointerId) return out;
            primary_.reset();
            p.kind = PointerEvent::Kind::Up;
            break;
    }
    // Set after the cancel above, which must report the old press's position.
    last_ = p.position;
    out.push_back(p);
    return out;
}

std::optional<PointerEvent> PointerRouter::cancel() {
    if (!primary_) return std::nullopt;
    primary_.reset();
    return PointerEvent{PointerEvent::Kind::Cancel, last_};
}

}  // namespace engine

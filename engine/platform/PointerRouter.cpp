/*
 * Reduces platform pointer events to one held pointer, with its position in screen pixels. route()
 * takes the hold on a down and releases it on the up with the same id; cancel() ends it with an up
 * at the last routed position.
 */
#include "engine/platform/PointerRouter.h"

#include <algorithm>
#include <cmath>

namespace engine {

Vec2 PointerRouter::toScreen(Vec2 window, PixelSize windowSize, PixelSize screen) {
    if (windowSize.empty()) return {0, 0};
    const float sx = static_cast<float>(screen.width) / static_cast<float>(windowSize.width);
    const float sy = static_cast<float>(screen.height) / static_cast<float>(windowSize.height);
    // The y axis flips before scaling: from an 800x600 window to a 400x300 screen, (200, 150)
    // becomes (100, 225).
    return {window.x * sx, (static_cast<float>(windowSize.height) - window.y) * sy};
}

std::optional<PixelSize> PointerRouter::fitScreen(PixelSize drawable, int referenceHeight) {
    if (drawable.empty() || referenceHeight <= 0) return std::nullopt;
    // Computed in double to keep the fraction for rounding: 1920x1080 at height 720 gives 1280.
    const double width = static_cast<double>(referenceHeight) * drawable.width / drawable.height;
    return PixelSize{std::clamp(static_cast<int>(std::lround(width)), 1, 1 << 16), referenceHeight};
}

std::optional<PointerEvent> PointerRouter::route(const PlatformEvent& e, PixelSize screen) {
    using K = PlatformEvent::Kind;
    if (e.kind != K::PointerDown && e.kind != K::PointerMove && e.kind != K::PointerUp) return std::nullopt;
    if (e.synthesized) return std::nullopt;
    PointerEvent out;
    out.position = toScreen(e.position, e.windowSize, screen);
    switch (e.kind) {
        case K::PointerDown:
            if (primary_) return std::nullopt;
            primary_ = e.pointerId;
            out.kind = PointerEvent::Kind::Down;
            break;
        case K::PointerMove:
            // A hovering mouse moves the pointer; a finger that is not the primary does not.
            if (primary_ ? *primary_ != e.pointerId : e.pointerId != 0) return std::nullopt;
            out.kind = PointerEvent::Kind::Move;
            break;
        // Only PointerUp gets here, as other kinds returned before the switch.
        default:
            if (!primary_ || *primary_ != e.pointerId) return std::nullopt;
            primary_.reset();
            out.kind = PointerEvent::Kind::Up;
            break;
    }
    // Dropped events return earlier, so cancel() never reports an ignored finger's position.
    last_ = out.position;
    return out;
}

std::optional<PointerEvent> PointerRouter::cancel() {
    if (!primary_) return std::nullopt;
    primary_.reset();
    return PointerEvent{PointerEvent::Kind::Up, last_};
}

}  // namespace engine

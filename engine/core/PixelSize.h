#pragma once

namespace engine {

// A size in pixels. Zero in either axis means there is nothing to draw into (a minimized window).
struct PixelSize {
    int width = 0;
    int height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const PixelSize&) const = default;
};

}  // namespace engine

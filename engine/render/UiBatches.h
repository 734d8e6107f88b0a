#pragma once
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/FrameCapture.h"

namespace engine {

// The UI's quads by what their pixels cost (UiVertex::mode): glyphs sample the coverage atlas,
// shapes work out a rounded rectangle's distance, solid middles only copy their colour, and opaque
// solid middles copy it without reading what lies under them (blending at full opacity gives the
// same pixel).
enum class UiMode { Glyph = 0, Shape = 1, Solid = 2, Opaque = 3 };
inline constexpr int kUiModes = 4;

// Appends the quads of one rounded rectangle: lo, hi in screen units; the proto carries its colour
// and its shape (half width, half height, corner radius) in drawable pixels, toDrawable pixels a
// screen unit.
void pushRoundedRect(std::vector<UiVertex>& out, const UiVertex& proto, Vec2 lo, Vec2 hi, float toDrawable);

// A run of quads drawn with one mode's pipeline.
struct UiBatch {
    UiMode mode = UiMode::Glyph;
    int firstQuad = 0, quads = 0;
};

// Puts the frame's quads (four vertices each, in hierarchy order) into as few runs of one mode as
// keep the picture: a quad joins the latest run of its mode unless a quad it overlaps lies in a run
// after that one, so any two quads that share a pixel are still blended in hierarchy order. On a
// software rasterizer a shader with all three modes pays for all three on every pixel (divergent
// branches run both sides), so one pipeline per mode saves most of the UI's fill.
class UiBatcher {
public:
    const std::vector<UiBatch>& batch(std::vector<UiVertex>& vertices) {
        const std::size_t n = vertices.size() / 4;
        boxes_.resize(n);
        for (std::size_t q = 0; q < n; ++q) {
            Box& b = boxes_[q];
            b.lo = b.hi = Vec2(vertices[4 * q].x, vertices[4 * q].y);
            for (std::size_t k = 1; k < 4; ++k) {
                const Vec2 p(vertices[4 * q + k].x, vertices[4 * q + k].y);
                b.lo = glm::min(b.lo, p);
                b.hi = glm::max(b.hi, p);
            }
        }
        for (auto& r : runs_) r.quads.clear();
        used_ = 0;
        for (std::size_t q = 0; q < n; ++q) {
            const int mode = std::clamp(static_cast<int>(std::lround(vertices[4 * q].mode)), 0, kUiModes - 1);
            const Box& box = boxes_[q];
            std::size_t into = used_;
            for (std::size_t i = used_; i-- > 0;) {
                Run& r = runs_[i];
                if (r.mode == mode) {
                    into = i;
                    break;
                }
                if (overlaps(r.bounds, box) && std::any_of(r.quads.begin(), r.quads.end(), [&](std::size_t o) {
                        return overlaps(boxes_[o], box);
                    }))
                    break;
            }
            if (into == used_) {
                if (runs_.size() == used_) runs_.emplace_back();
                Run& fresh = runs_[used_++];
                fresh.mode = mode;
                fresh.bounds = box;
            }
            Run& r = runs_[into];
            r.bounds.lo = glm::min(r.bounds.lo, box.lo);
            r.bounds.hi = glm::max(r.bounds.hi, box.hi);
            r.quads.push_back(q);
        }
        sorted_.clear();
        batches_.clear();
        for (std::size_t i = 0; i < used_; ++i) {
            const Run& r = runs_[i];
            batches_.push_back({static_cast<UiMode>(r.mode), static_cast<int>(sorted_.size() / 4), static_cast<int>(r.quads.size())});
            for (std::size_t q : r.quads) sorted_.insert(sorted_.end(), vertices.begin() + static_cast<std::ptrdiff_t>(4 * q),
                                                        vertices.begin() + static_cast<std::ptrdiff_t>(4 * q + 4));
        }
        vertices.swap(sorted_);
        return batches_;
    }

private:
    struct Box {
        Vec2 lo{0}, hi{0};
    };
    struct Run {
        int mode = 0;
        Box bounds;
        std::vector<std::size_t> quads;
    };
    // Quads that only touch along an edge share no pixel: the rasterizer gives it to one of them.
    static bool overlaps(const Box& a, const Box& b) {
        return a.lo.x < b.hi.x && b.lo.x < a.hi.x && a.lo.y < b.hi.y && b.lo.y < a.hi.y;
    }
    std::vector<Box> boxes_;
    std::vector<Run> runs_;
    std::size_t used_ = 0;
    std::vector<UiVertex> sorted_;
    std::vector<UiBatch> batches_;
};

}  // namespace engine

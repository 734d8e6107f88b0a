#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/object/Component.h"

namespace engine {

class Canvas;

enum class Axis { Horizontal = 0, Vertical = 1 };

// An axis-aligned rectangle: UI units inside a rectangle's own space, pixels on screen.
struct Rect {
    Vec2 min{0, 0};
    Vec2 max{0, 0};
    Vec2 size() const { return max - min; }
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    Vec2 center() const { return (min + max) * 0.5f; }
    bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    bool operator==(const Rect&) const = default;
};

// How a rectangle's own space maps to the screen: screen = origin + scale * local. The local
// origin is the rectangle's pivot; `rect` is the rectangle itself in local units.
struct UiSpace {
    Vec2 origin{0, 0};
    Vec2 scale{1, 1};
    Rect rect;
    Rect toScreen(const Rect& local) const { return {origin + scale * local.min, origin + scale * local.max}; }
    Vec2 toScreen(Vec2 local) const { return origin + scale * local; }
};

// Which of a rectangle's values a layout component sets, so that the editor shows them read-only
// and does not store them with the scene.
enum class DrivenProperties : std::uint32_t {
    None = 0,
    AnchoredPositionX = 1u << 1,
    AnchoredPositionY = 1u << 2,
    AnchorMinX = 1u << 8,
    AnchorMinY = 1u << 9,
    AnchorMaxX = 1u << 10,
    AnchorMaxY = 1u << 11,
    SizeDeltaX = 1u << 12,
    SizeDeltaY = 1u << 13,
    PivotX = 1u << 14,
    PivotY = 1u << 15,
};
constexpr DrivenProperties operator|(DrivenProperties a, DrivenProperties b) {
    return static_cast<DrivenProperties>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool hasAny(DrivenProperties set, DrivenProperties f) {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(f)) != 0;
}
// Member names in bit order: "AnchoredPositionX", ...
std::vector<std::string> drivenPropertyNames(DrivenProperties set);

// A rectangle of the screen-space UI, placed relative to its parent rectangle.
//
// Anchors are fractions of the parent (0,0 lower left, 1,1 upper right); the offsets move the
// rectangle's lower-left and upper-right edges away from their anchors, in the parent's UI units.
// x grows to the right and y upward. The anchored position is the pivot's offset from the anchor
// point, and the size delta is how much larger the rectangle is than the span between its anchors;
// both are derived from the stored offsets. The object's local scale scales the rectangle about its
// pivot (and everything under it); the object's local x and y move the pivot on top of the anchored
// position, in the parent's units (a pressed button sinking moves that, not its layout).
// A root rectangle with a Canvas is the canvas: it covers the screen at the canvas's scale.
class UiRect : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 offsetMin{0, 0};
    Vec2 offsetMax{0, 0};
    Vec2 pivot{0.5f, 0.5f};  // the point the rectangle scales about, as a fraction of its size

    Vec2 anchoredPosition() const { return offsetMin + sizeDelta() * pivot; }
    void setAnchoredPosition(Vec2 p);
    Vec2 sizeDelta() const { return offsetMax - offsetMin; }
    // Keeps the anchored position.
    void setSizeDelta(Vec2 s);
    void setAnchorMin(Vec2 a) { anchorMin = a; }
    void setAnchorMax(Vec2 a) { anchorMax = a; }
    // Keeps the anchored position and the size delta, so the rectangle moves around its new pivot.
    void setPivot(Vec2 p);
    // Sets the size along one axis, keeping the anchors (and the anchored position).
    void setSizeWithCurrentAnchors(Axis axis, float size);

    Vec2 localScale() const;
    void setLocalScale(Vec2 s);

    // The rectangle in its own space (pivot at the origin), in UI units before its own scale.
    Rect rect() const;
    Vec2 size() const;
    // The parent rectangle's size (the canvas's, or the screen's for a rectangle under none).
    Vec2 parentSize() const;
    UiSpace space() const;
    // The space this rectangle has inside `parent`, the space of its parent object (what
    // uiSpaceOf(parent) gives): for walks that go down a tree and know each parent's already.
    // Not for a root canvas, whose space is the canvas's own (space() tells the two apart).
    UiSpace spaceIn(const UiSpace& parent) const;
    // Where the rectangle is on screen, in pixels, origin at the lower left.
    Rect screenRect() const { return space().toScreen(rect()); }

    UiRect* parentRect() const;
    // The canvas whose sort order this rectangle draws with: the nearest one up the hierarchy.
    Canvas* canvas() const;
    bool isRootCanvas() const;

    // Edit mode only: which layout drives which values (see DrivenTracker).
    struct DrivenMark {
        Ref<Object> driver;
        DrivenProperties properties = DrivenProperties::None;
    };
    const DrivenMark* driven() const { return drivenSet_ ? &driven_ : nullptr; }

    nlohmann::json dumpState() const override;

private:
    friend class DrivenTracker;
    DrivenMark driven_;
    bool drivenSet_ = false;
};

// The UI space of any scene object: its rectangle's, a root canvas's, or the screen's.
UiSpace uiSpaceOf(const SceneObject* object);
// The whole screen in pixels, scale 1.
UiSpace screenSpace();

// The record of driven-property marks one layout component keeps. Effective in edit mode only
// (outside play), where the marks are shown by tools; in play it records nothing.
class DrivenTracker {
public:
    DrivenTracker() = default;
    DrivenTracker(const DrivenTracker&) = delete;
    DrivenTracker& operator=(const DrivenTracker&) = delete;
    ~DrivenTracker() { Clear(); }
    // `driver` may be null: the marks then name no driving object.
    void Add(Object* driver, UiRect* rect, DrivenProperties properties);
    void Clear();

private:
    std::vector<Ref<UiRect>> rects_;
};

}  // namespace engine

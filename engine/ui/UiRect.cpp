/*
 * Turns a rectangle's anchors, offsets and pivot into sizes and screen mappings, and keeps the
 * edit-mode marks of layout-driven values. Position and size setters rewrite the two stored
 * offsets. Sizes recurse upward through parentSize() and size(), spaces through uiSpaceOf() and
 * space(), until a root canvas or the screen ends the climb. Results are not cached, so a query
 * sees the ancestors' current values.
 */
#include "engine/ui/UiRect.h"

#include <nlohmann/json.hpp>

#include "engine/core/Application.h"
#include "engine/object/SceneObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

std::vector<std::string> drivenPropertyNames(DrivenProperties set) {
    static const std::pair<DrivenProperties, const char*> names[] = {
        {DrivenProperties::AnchoredPositionX, "AnchoredPositionX"},
        {DrivenProperties::AnchoredPositionY, "AnchoredPositionY"},
        {DrivenProperties::AnchorMinX, "AnchorMinX"},
        {DrivenProperties::AnchorMinY, "AnchorMinY"},
        {DrivenProperties::AnchorMaxX, "AnchorMaxX"},
        {DrivenProperties::AnchorMaxY, "AnchorMaxY"},
        {DrivenProperties::SizeDeltaX, "SizeDeltaX"},
        {DrivenProperties::SizeDeltaY, "SizeDeltaY"},
        {DrivenProperties::PivotX, "PivotX"},
        {DrivenProperties::PivotY, "PivotY"},
    };
    std::vector<std::string> out;
    for (auto& [flag, name] : names)
        if (hasAny(set, flag)) out.emplace_back(name);
    return out;
}

void UiRect::setAnchoredPosition(Vec2 p) {
    const Vec2 size = sizeDelta();
    // With size 100, pivot 0.5 and p 10 on one axis, the offsets become -40 and 60.
    offsetMin = p - size * pivot;
    offsetMax = offsetMin + size;
}

void UiRect::setSizeDelta(Vec2 s) {
    const Vec2 p = anchoredPosition();
    offsetMin = p - s * pivot;
    offsetMax = offsetMin + s;
}

void UiRect::setPivot(Vec2 p) {
    // Read before the pivot changes, because the position is derived from it. Size 100 at position
    // 0 going from pivot 0.5 to 0 moves the offsets from -50..50 to 0..100.
    const Vec2 position = anchoredPosition();
    pivot = p;
    setAnchoredPosition(position);
}

void UiRect::setSizeWithCurrentAnchors(Axis axis, float size) {
    const int i = static_cast<int>(axis);
    Vec2 s = sizeDelta();
    const float span = anchorMax[i] - anchorMin[i];
    // A parent 800 wide with anchors 0.25 and 0.75 spans 400, so a size of 500 stores a delta of
    // 100. A zero span skips the climb to the parent.
    s[i] = size - (span != 0 ? parentSize()[i] * span : 0.f);
    setSizeDelta(s);
}

Vec2 UiRect::localScale() const {
    const Vec3 s = object().localScale();
    return {s.x, s.y};
}

void UiRect::setLocalScale(Vec2 s) { object().setLocalScale(Vec3(s.x, s.y, object().localScale().z)); }

bool UiRect::isRootCanvas() const {
    const Canvas* c = object().getComponent<Canvas>();
    return c && c->isRoot();
}

Vec2 UiRect::parentSize() const {
    const SceneObject* p = object().parent();
    if (p) {
        if (const UiRect* r = p->getComponent<UiRect>()) return r->size();
        if (const Canvas* c = p->getComponent<Canvas>(); c && c->isRoot()) return c->size();
    }
    // Reached with no parent, or one with neither a rectangle nor a root canvas; the nearest such
    // ancestor then gives the size, or else the screen.
    return uiSpaceOf(p).rect.size();
}

Vec2 UiRect::size() const {
    if (const Canvas* c = object().getComponent<Canvas>(); c && c->isRoot()) return c->size();
    // Anchors at one point need nothing from the parent: the common case of laid-out children.
    if (anchorMin == anchorMax) return sizeDelta();
    return parentSize() * (anchorMax - anchorMin) + sizeDelta();
}

Rect UiRect::rect() const {
    const Vec2 s = size();
    return {-pivot * s, (Vec2(1) - pivot) * s};
}

UiSpace UiRect::space() const {
    // A root canvas takes its space from the canvas, so its own anchors and offsets have no effect
    // here.
    if (const Canvas* c = object().getComponent<Canvas>(); c && c->isRoot()) return c->rootSpace();
    return spaceIn(uiSpaceOf(object().parent()));
}

UiSpace UiRect::spaceIn(const UiSpace& parent) const {
    const Vec2 psize = parent.rect.size();
    const Vec2 aMin = parent.rect.min + anchorMin * psize;
    const Vec2 aMax = parent.rect.min + anchorMax * psize;
    const Vec2 lo = aMin + offsetMin, hi = aMax + offsetMax;
    const Vec3 displacement = object().localPosition();
    // The local position is added after the edges are resolved, so it shifts the rectangle without
    // resizing it.
    const Vec2 pivotAt = lo + pivot * (hi - lo) + Vec2(displacement.x, displacement.y);
    UiSpace s;
    s.scale = parent.scale * localScale();
    // The pivot is placed with the parent's scale alone; this rectangle's own scale applies only
    // to what lies inside it.
    s.origin = parent.toScreen(pivotAt);
    const Vec2 own = hi - lo;
    s.rect = {-pivot * own, (Vec2(1) - pivot) * own};
    return s;
}

UiRect* UiRect::parentRect() const {
    const SceneObject* p = object().parent();
    return p ? p->getComponent<UiRect>() : nullptr;
}

Canvas* UiRect::canvas() const {
    for (const SceneObject* o = objectPtr(); o; o = o->parent())
        if (Canvas* c = o->getComponent<Canvas>()) return c;
    return nullptr;
}

nlohmann::json UiRect::dumpState() const {
    const Rect r = screenRect();
    return {{"screenRect", {r.min.x, r.min.y, r.width(), r.height()}}};
}

UiSpace screenSpace() {
    const auto& app = Application::settings();
    UiSpace s;
    s.rect = {{0, 0}, {static_cast<float>(app.screenWidth), static_cast<float>(app.screenHeight)}};
    return s;
}

UiSpace uiSpaceOf(const SceneObject* object) {
    if (!object) return screenSpace();
    if (const UiRect* r = object->getComponent<UiRect>()) return r->space();
    if (const Canvas* c = object->getComponent<Canvas>(); c && c->isRoot()) return c->rootSpace();
    // A plain object between rectangles passes its parent's space through unchanged.
    return uiSpaceOf(object->parent());
}

void DrivenTracker::Add(Object* driver, UiRect* rect, DrivenProperties properties) {
    if (!rect || Application::settings().isPlaying) return;
    // The flag keeps a rectangle from being listed twice when its properties arrive over several
    // calls; they accumulate, while the latest driver replaces the earlier one.
    if (!rect->drivenSet_) rects_.emplace_back(rect);
    rect->drivenSet_ = true;
    rect->driven_.driver = driver;
    rect->driven_.properties = rect->driven_.properties | properties;
}

void DrivenTracker::Clear() {
    for (auto& r : rects_)
        if (UiRect* rect = r.get()) {
            rect->drivenSet_ = false;
            // Emptied as well as unflagged, since Add merges into the existing properties and old
            // bits would return with the next mark.
            rect->driven_ = {};
        }
    rects_.clear();
}

}  // namespace engine

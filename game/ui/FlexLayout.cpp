/*
 * Lays out the active children of a rectangle as a row or column. Init collects the children with
 * their flex factors, and Resize turns that list into sizes, anchors and positions. Its first loop
 * subtracts the fixed sizes and sums the flex factors, and its second sets the sizes that depend
 * on those totals. An _apply method then picks a start offset and a step for _place, which sets
 * the positions. _freeSpace, _isLTR and the child list are shared by these steps, so Init must run
 * before Resize can place anything.
 */
#include "game/ui/FlexLayout.h"

#include "engine/core/Application.h"
#include "engine/core/Error.h"
#include "engine/object/SceneObject.h"

namespace game {

using engine::Axis;
using engine::DrivenProperties;
using engine::UiRect;
using engine::Vec2;

// In play the list from the last Init is reused; otherwise it is collected again at each update.
void RenderBox::onUpdate() { Resize(!engine::Application::settings().isPlaying); }

void RenderBox::Init() {
    UiRect* own = object().getComponent<UiRect>();
    if (!own) throw engine::Error(object().path() + ": " + typeName() + " needs a UiRect on its object");
    container = own;
    _activeChildren = _getChildrenFirstDepth(*own);
    _activeChildCount = static_cast<int>(_activeChildren.size());
}

std::vector<RenderBoxChild> RenderBox::_getChildrenFirstDepth(UiRect& rect) const {
    std::vector<RenderBoxChild> out;
    const engine::SceneObject& parent = rect.object();
    for (std::size_t i = 0; i < parent.childCount(); ++i) {
        const engine::SceneObject* child = parent.child(i);
        // Inactive children are dropped before the rectangle check, so only an active child
        // without a UiRect throws.
        if (!child || !child->activeSelf()) continue;
        UiRect* rt = child->getComponent<UiRect>();
        if (!rt)
            throw engine::Error(child->path() + ": a child of the " + typeName() + " on " + parent.path() +
                                " must be a UI rectangle (it has no UiRect)");
        const Expanded* e = child->getComponent<Expanded>();
        out.emplace_back(rt, e ? e->Flex() : 0);
    }
    return out;
}

float RenderBox::_getSizeByAxis(const UiRect& rect, bool reversed) const {
    const Axis axis = reversed ? reverseDirection() : direction;
    const Vec2 size = rect.size();
    // Local scale counts: a width of 100 at scale 0.5 takes up 50.
    const Vec2 scale = rect.localScale();
    return axis == Axis::Horizontal ? size.x * scale.x : size.y * scale.y;
}

std::vector<RenderBoxChild> RenderBox::_getActiveChildrenWithDirection() const {
    if (_isLTR) return _activeChildren;
    return {_activeChildren.rbegin(), _activeChildren.rend()};
}

void RenderBox::_setDriven(UiRect& rect) {
    DrivenProperties props = DrivenProperties::AnchoredPositionX | DrivenProperties::AnchoredPositionY |
                             DrivenProperties::AnchorMinX | DrivenProperties::AnchorMinY |
                             DrivenProperties::AnchorMaxX | DrivenProperties::AnchorMaxY | DrivenProperties::PivotX |
                             DrivenProperties::PivotY;
    if (crossAxisAlignment == CrossAxisAlignment::Stretch)
        props = props | (isHorizontal() ? DrivenProperties::SizeDeltaY : DrivenProperties::SizeDeltaX);
    _drivenPropertyTracker.Add(driven, &rect, props);
}

float RenderBox::_getSizeByFlex(int flex, int totalFlex, float space) {
    // Resize calls this only for a flex of 1 or more, so totalFlex is at least 1. With 90 free,
    // flex 1 of 3 gets 30; if the fixed children overflow, the negative share becomes 0.
    const float size = static_cast<float>(flex) / static_cast<float>(totalFlex) * space;
    return size > 0 ? size : 0.f;
}

void RenderBox::Resize(bool force) {
    if (force) Init();
    UiRect* own = container.get();
    if (!own) return;
    _isLTR = true;
    _freeSpace = _getSizeByAxis(*own, false);
    if (isHorizontal()) {
        // Anchor y grows upwards, so a row's cross start is the top, 1, while a column's is the
        // left edge, 0.
        _startCross = 1;
        _endCross = 0;
    } else {
        _startCross = 0;
        _endCross = 1;
    }
    _drivenPropertyTracker.Clear();
    int totalFlex = 0;
    bool hasFlex = false;
    for (auto& child : _activeChildren) {
        UiRect* rt = child.rt.get();
        if (!rt) continue;
        _setDriven(*rt);
        if (child.flex >= 1) {
            totalFlex += child.flex;
            hasFlex = true;
        } else {
            _freeSpace -= _getSizeByAxis(*rt, false);
        }
    }
    for (auto& child : _activeChildren) {
        UiRect* rt = child.rt.get();
        if (!rt) continue;
        if (crossAxisAlignment == CrossAxisAlignment::Stretch)
            rt->setSizeWithCurrentAnchors(reverseDirection(), _getSizeByAxis(*own, true));
        if (child.flex >= 1) rt->setSizeWithCurrentAnchors(direction, _getSizeByFlex(child.flex, totalFlex, _freeSpace));
    }
    // Each flip reverses the placing order, so End combined with Up keeps the child order.
    if (mainAxisAlignment == MainAxisAlignment::End) _reverseLTR(true);
    if (verticalDirection == VerticalDirection::Up) _reverseLTR(true);
    if (hasFlex) {
        _applyStart();
        return;
    }
    switch (mainAxisAlignment) {
        case MainAxisAlignment::Start: _applyStart(); break;
        case MainAxisAlignment::End: _applyEnd(); break;
        case MainAxisAlignment::Center: _applyCenter(); break;
        case MainAxisAlignment::SpaceBetween: _applySpaceBetween(); break;
        case MainAxisAlignment::SpaceAround: _applySpaceAround(); break;
        case MainAxisAlignment::SpaceEvenly: _applySpaceEvenly(); break;
    }
}

template <class Step>
void RenderBox::_place(float start, bool atEnd, Step step) {
    float p = _negativeIfVertical(start);
    for (auto& child : _getActiveChildrenWithDirection()) {
        UiRect* rt = child.rt.get();
        if (!rt) continue;
        // Anchors and pivot go first because the anchored position is measured from them.
        if (atEnd) _alignRight(*rt);
        else _alignLeft(*rt);
        rt->setAnchoredPosition(_getVector2(p, 0));
        // The size is read after Resize has set it; in a column the step is negated so that
        // children run downwards.
        p += _negativeIfVertical(step(_getSizeByAxis(*rt, false)));
    }
}

namespace {
// The gap's divisor is a whole count; with none to divide by, no placed child ever sees the gap.
float gap(float space, int divisor) { return divisor != 0 ? space / static_cast<float>(divisor) : 0.f; }
}  // namespace

void RenderBox::_applyStart() {
    _place(0, false, [](float s) { return s; });
}
// The walk begins at the far edge and steps back: sizes 20 and 30 in a row give x = 0 and -20.
void RenderBox::_applyEnd() {
    _place(0, true, [](float s) { return -s; });
}
// Half the free space goes before the first child; a free space of -20 starts at -10, so the
// overflow is split between both ends.
void RenderBox::_applyCenter() {
    _place(_freeSpace * 0.5f, false, [](float s) { return s; });
}
// Three children of 20 in 120 leave 60, so the gap is 30 and they start at 0, 50 and 100.
void RenderBox::_applySpaceBetween() {
    const float g = gap(_freeSpace, _activeChildCount - 1);
    _place(0, false, [g](float s) { return g + s; });
}
// The same three get 10 on each side, so they start at 10, 50 and 90.
void RenderBox::_applySpaceAround() {
    const float g = gap(_freeSpace, 2 * _activeChildCount);
    _place(g, false, [g](float s) { return g + (g + s); });
}
// Here the 60 is split into four gaps of 15, giving starts of 15, 50 and 85.
void RenderBox::_applySpaceEvenly() {
    const float g = gap(_freeSpace, _activeChildCount + 1);
    _place(g, false, [g](float s) { return g + s; });
}

float RenderBox::_getMainAxisSize(bool isRight) const {
    if (isHorizontal()) return isRight ? 1.f : 0.f;
    return isRight ? 0.f : 1.f;
}

float RenderBox::_getCrossAxisSize() const {
    switch (crossAxisAlignment) {
        case CrossAxisAlignment::End: return _endCross;
        case CrossAxisAlignment::Start: return _startCross;
        default: return _centerCross;
    }
}

void RenderBox::_alignLeft(UiRect& rt) {
    const Vec2 point = _getVector2(_getMainAxisSize(false), _getCrossAxisSize());
    rt.anchorMin = rt.anchorMax = point;
    rt.setPivot(point);
}

void RenderBox::_alignRight(UiRect& rt) {
    const Vec2 point = _getVector2(_getMainAxisSize(true), _getCrossAxisSize());
    rt.anchorMin = rt.anchorMax = point;
    rt.setPivot(point);
}

}  // namespace game

#pragma once
#include <cstdint>
#include <vector>

#include "engine/object/Component.h"
#include "engine/ui/EditMode.h"
#include "engine/ui/UiRect.h"

namespace game {

enum class MainAxisAlignment : std::int32_t { Start = 0, End = 1, Center = 2, SpaceBetween = 3, SpaceAround = 4, SpaceEvenly = 5 };
enum class CrossAxisAlignment : std::int32_t { Center = 0, Start = 1, End = 2, Stretch = 3 };
enum class VerticalDirection : std::int32_t { Down = 0, Up = 1 };

struct RenderBoxChild {
    RenderBoxChild(engine::UiRect* rect, int flexFactor) : rt(rect), flex(flexFactor) {}
    engine::Ref<engine::UiRect> rt;
    int flex = 0;
};

// Marks a child of a row or column as flexible: it takes a share of the free space in proportion
// to its flex factor. A factor of 0 lays it out as a fixed-size child.
class Expanded : public engine::Component {
public:
    int Flex() const { return _flex; }
    void setFlex(int flex) { _flex = flex; }

private:
    friend void registerUiLayoutTypes();
    int _flex = 1;
};

// Places its rectangle's direct children one after another along the main axis, after the flex
// model; recomputed every frame in play and at every edit-mode pass, where the children are
// collected anew each time.
class RenderBox : public engine::Component, public engine::EditModeUpdate {
public:
    RenderBox() = default;
    void editModeUpdate() override { Resize(true); }

    // Set-up for code and tests; data sets the stored fields.
    void setAlignment(MainAxisAlignment main, CrossAxisAlignment cross = CrossAxisAlignment::Center,
                      VerticalDirection vertical = VerticalDirection::Down) {
        mainAxisAlignment = main;
        crossAxisAlignment = cross;
        verticalDirection = vertical;
    }
    MainAxisAlignment mainAlignment() const { return mainAxisAlignment; }
    CrossAxisAlignment crossAlignment() const { return crossAxisAlignment; }
    VerticalDirection verticalDirectionOf() const { return verticalDirection; }
    void Init();
    void Resize(bool force);

protected:
    void onStart() override { Init(); }
    void onUpdate() override;

    engine::Axis direction = engine::Axis::Vertical;
    RenderBox* driven = nullptr;

private:
    friend void registerUiLayoutTypes();

    bool isHorizontal() const { return direction == engine::Axis::Horizontal; }
    engine::Axis reverseDirection() const {
        return isHorizontal() ? engine::Axis::Vertical : engine::Axis::Horizontal;
    }
    std::vector<RenderBoxChild> _getChildrenFirstDepth(engine::UiRect& rect) const;
    float _getSizeByAxis(const engine::UiRect& rect, bool reversed) const;
    std::vector<RenderBoxChild> _getActiveChildrenWithDirection() const;
    void _setDriven(engine::UiRect& rect);
    static float _getSizeByFlex(int flex, int totalFlex, float space);
    void _reverseLTR(bool value) {
        if (value) _isLTR = !_isLTR;
    }
    void _applyStart();
    void _applyEnd();
    void _applyCenter();
    void _applySpaceBetween();
    void _applySpaceAround();
    void _applySpaceEvenly();
    // Walks the children in placing order: p starts at `start`, each child at p, then p += step(size).
    template <class Step>
    void _place(float start, bool atEnd, Step step);
    void _alignLeft(engine::UiRect& rt);
    void _alignRight(engine::UiRect& rt);
    float _getMainAxisSize(bool isRight) const;
    float _getCrossAxisSize() const;
    engine::Vec2 _getVector2(float left, float right) const {
        return isHorizontal() ? engine::Vec2(left, right) : engine::Vec2(right, left);
    }
    float _negativeIfVertical(float value) const { return isHorizontal() ? value : -value; }

    MainAxisAlignment mainAxisAlignment = MainAxisAlignment::Start;
    CrossAxisAlignment crossAxisAlignment = CrossAxisAlignment::Center;
    VerticalDirection verticalDirection = VerticalDirection::Down;

    engine::DrivenTracker _drivenPropertyTracker;
    engine::Ref<engine::UiRect> container;
    float _freeSpace = 0;
    std::vector<RenderBoxChild> _activeChildren;
    int _activeChildCount = 0;
    bool _isLTR = true;
    float _startCross = 0, _endCross = 0;
    float _centerCross = 0.5f;
};

class Row : public RenderBox {
public:
    Row() {
        direction = engine::Axis::Horizontal;
        driven = this;
    }
};

class Column : public RenderBox {
public:
    Column() { direction = engine::Axis::Vertical; }
};

}  // namespace game

#pragma once
#include "engine/core/Math.h"
#include "engine/object/Component.h"

namespace engine {

// How a content-size fitter sizes one axis.
enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

// Resizes its rectangle to the preferred size of the text on the same object, every frame after
// the updates (and in each edit-mode pass), plus `padding` on each fitted axis, so that a plate drawn
// on the same object around its text grows with it. Disabled, it leaves the rectangle as it is.
class ContentSizeFitter : public Component {
public:
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::PreferredSize;
    Vec2 padding{0, 0};  // UI units added to the preferred size (both sides together)

    // One fitting pass; does nothing while disabled.
    void fit();
};

}  // namespace engine

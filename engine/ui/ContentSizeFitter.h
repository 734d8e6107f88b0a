#pragma once
#include "engine/object/Component.h"

namespace engine {

// How a content-size fitter sizes one axis.
enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

// Resizes its rectangle to the preferred size of the text on the same object, every frame after
// the updates (and in each edit-mode pass). Disabled, it leaves the rectangle as it is.
class ContentSizeFitter : public Component {
public:
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::PreferredSize;

    // One fitting pass; does nothing while disabled.
    void fit();
};

}  // namespace engine

#pragma once
#include "engine/core/Math.h"
#include "engine/object/Component.h"
#include "engine/ui/UiRect.h"

namespace engine {

// A screen-space canvas. At the root of a hierarchy it covers the screen (the application's
// screen size, set by --screen) and scales its reference resolution to it; under another
// rectangle it only lends its sort order to its subtree. Canvases with a higher sort order draw
// on top and are hit first.
class Canvas : public Component {
public:
    Vec2 referenceResolution{1080, 1920};  // UI units the layout is made for (portrait phone)
    // 0 scales by the screen's width against the reference width, 1 by the heights; values between
    // blend the two logarithmically, so that a screen twice as wide and half as high keeps scale 1 at 0.5.
    float matchWidthOrHeight = 0.5f;
    int sortOrder = 0;

    // Pixels per UI unit on the current screen.
    float scaleFactor() const;
    // The canvas's own rectangle size in UI units: the screen divided by the scale factor.
    Vec2 size() const;
    // The space of a root canvas: centred on the screen at its pivot, scaled by scaleFactor().
    UiSpace rootSpace() const;
    bool isRoot() const;
};

}  // namespace engine

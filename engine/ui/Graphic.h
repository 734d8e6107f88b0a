#pragma once
#include "engine/core/Math.h"
#include "engine/object/Component.h"

namespace engine {

class UiRect;

// Something the UI draws inside its object's rectangle: an image or a text. A graphic that is a
// raycast target makes its rectangle hittable by the pointer.
class Graphic : public Component {
public:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;

    UiRect* rectTransform() const;
    virtual void setColor(const Color& c) { color = c; }
    void setAlpha(float a) {
        Color c = color;
        c.a = a;
        setColor(c);
    }
};

// A solid panel in one colour, with optionally rounded corners.
class Image : public Graphic {
public:
    float cornerRadius = 0;  // UI units; 0 gives square corners

    // Whether `local` (a point in the rectangle's own space) is inside the rounded shape.
    bool containsLocal(Vec2 local) const;
    nlohmann::json dumpState() const override;
};

}  // namespace engine

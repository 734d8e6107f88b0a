#pragma once
#include "engine/core/Math.h"
#include "engine/object/Component.h"

namespace engine {

// How a scene's world looks: the sky (the clear colour and what fog fades into), one sun and an
// ambient term, and linear distance fog. One per scene, on any object; the renderer draws with the
// first it finds, and with these defaults when the scene has none.
class Environment : public Component {
public:
    Color sky{0.63f, 0.79f, 0.93f, 1};
    Vec3 sunDirection{-0.45f, 0.85f, -0.35f};  // towards the sun, need not be unit length
    Vec3 sunColor{0.62f, 0.6f, 0.55f};
    Vec3 ambient{0.48f, 0.5f, 0.56f};
    float fogStart = 18;  // world units from the eye
    float fogEnd = 70;
};

}  // namespace engine

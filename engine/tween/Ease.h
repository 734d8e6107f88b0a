#pragma once

namespace engine {

// Easing functions of a tween, by the names tweening tools commonly give them.
enum class Ease {
    Linear = 1,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InExpo, OutExpo, InOutExpo,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

// The eased fraction for a linear fraction `t` in [0, 1]; 0 gives 0 and 1 gives 1 for every ease.
float evaluateEase(Ease ease, float t);

}  // namespace engine

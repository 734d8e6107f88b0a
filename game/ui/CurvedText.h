#pragma once
#include "engine/object/Component.h"
#include "engine/ui/Text.h"
#include "engine/time/Routine.h"
#include "engine/tween/AnimationCurve.h"
#include "engine/ui/EditMode.h"

namespace game {

// Bends a line of UI text along a curve: each visible character is lifted by the curve's value at
// its horizontal place in the text and turned to the curve's slope. The curve's time 0..1 spans the
// text's bounds from left to right. Re-warps only when the text, the scale or the curve's second key
// changed; a text whose bounds have no width is left straight (there is no place along it to read).
class CurvedText : public engine::Component, public engine::EditModeUpdate {
public:
    engine::AnimationCurve VertexCurve{
        {{0, 0, 0, 0}, {0.25f, 2, 0, 0}, {0.5f, 0, 0, 0}, {0.75f, 2, 0, 0}, {1, 0, 0, 0}}};
    float CurveScale = 1.0f;  // the routine takes it ×10 once when it starts

    static engine::AnimationCurve CopyAnimationCurve(const engine::AnimationCurve& curve);
    engine::Routine WarpText();
    // One warp of the current text with the given vertical scale (already ×10); false when the
    // text was left straight (nothing to warp, or bounds of zero width).
    bool warpOnce(float scale);
    // Edit mode: warps at every pass, with the field's scale ×10 and the field left as it is.
    void editModeUpdate() override;

    engine::Text* textComponent() const { return m_TextComponent.get(); }
    int warps() const { return warps_; }

protected:
    void onCreated() override;
    void onStart() override;

private:
    engine::Ref<engine::Text> m_TextComponent;
    float old_CurveScale = 0;
    engine::AnimationCurve old_curve;
    int warps_ = 0;
    long long warpedLayout_ = -1;  // the text's layout serial this component's last pass left
};

}  // namespace game

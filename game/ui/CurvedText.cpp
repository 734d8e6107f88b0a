/*
 * Bends a laid-out text along VertexCurve by moving and turning the quads of each visible
 * character. In the running game onStart launches the WarpText routine, which watches the text,
 * the scale and the curve and calls warpOnce when one of them changes; editModeUpdate calls
 * warpOnce directly. Every warp starts from a new straight layout and records its serial in
 * warpedLayout_, which lets the routine tell its own layout from a later one.
 */
#include "game/ui/CurvedText.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/object/SceneObject.h"

namespace game {

using engine::Vec3;

// Copies the keys but not the wrap modes, which is enough for old_curve, as only its keys are
// compared.
engine::AnimationCurve CurvedText::CopyAnimationCurve(const engine::AnimationCurve& curve) {
    engine::AnimationCurve copy;
    copy.setKeys(curve.keys());
    return copy;
}

void CurvedText::onCreated() { m_TextComponent = object().getComponent<engine::Text>(); }

void CurvedText::onStart() {
    if (!m_TextComponent) {
        engine::Log::error(object().path() + ": CurvedText needs a Text on its object; the text stays straight");
        return;
    }
    startRoutine(WarpText());
}

void CurvedText::editModeUpdate() {
    if (!m_TextComponent) m_TextComponent = object().getComponent<engine::Text>();
    if (!m_TextComponent) return;
    VertexCurve.preWrapMode = VertexCurve.postWrapMode = engine::WrapMode::Clamp;
    warpOnce(CurveScale * 10);
}

bool CurvedText::warpOnce(float scale) {
    engine::Text* text = m_TextComponent.get();
    if (!text) return false;
    // A fresh straight layout every time, so warps never pile up.
    text->ForceMeshUpdate();
    // Recorded before the early returns, so that an empty text's layout also counts as this
    // component's own.
    warpedLayout_ = text->layoutSerial();
    engine::TextInfo& info = text->mutableTextInfo();
    if (info.characterCount == 0) return false;
    const engine::Bounds bounds = text->bounds();
    const float minX = bounds.min().x, maxX = bounds.max().x;
    const float width = maxX - minX;
    // Guards the division by width below; written this way it refuses NaN as well as zero.
    if (!(width > 0)) return false;
    for (int i = 0; i < info.characterCount; ++i) {
        const engine::CharacterInfo& ch = info.characterInfo[static_cast<std::size_t>(i)];
        if (!ch.isVisible) continue;
        auto& v = info.meshInfo[static_cast<std::size_t>(ch.materialReferenceIndex)].vertices;
        const std::size_t k = static_cast<std::size_t>(ch.vertexIndex);
        // Every quad of the character (a letter and its separately drawn parts) turns as one.
        const std::size_t corners = 4 * static_cast<std::size_t>(std::max(1, ch.quadCount));
        const float mid = (v[k].x + v[k + 2].x) * 0.5f;
        // The pivot is the character's middle on its baseline. Subtracting it puts the pivot at
        // the origin, so the rotation turns the character in place.
        const Vec3 offset(mid, ch.baseLine, 0);
        for (std::size_t n = 0; n < corners; ++n) v[k + n] -= offset;
        // Position along the text from 0 to 1: with minX -50 and width 100, a character centred at
        // 0 samples the curve at 0.5. The second sample just beside it gives the slope.
        const float x0 = (mid - minX) / width;
        const float x1 = x0 + 0.0001f;
        const float y0 = VertexCurve.Evaluate(x0) * scale;
        const float y1 = VertexCurve.Evaluate(x1) * scale;
        const Vec3 tangent(minX + width * x1 - mid, y1 - y0, 0);
        const Vec3 dir = glm::normalize(tangent);
        const float a = std::acos(glm::clamp(dir.x, -1.f, 1.f)) * 57.29578f;
        // acos gives no direction, so the sign of the cross product decides: a 45 degree rise
        // stays 45, a 45 degree fall becomes 315.
        const float angle = glm::cross(Vec3(1, 0, 0), tangent).z > 0 ? a : 360 - a;
        // Applied right to left: the character is turned first and then lifted by y0.
        const engine::Mat4 m = glm::rotate(glm::translate(engine::Mat4(1), Vec3(0, y0, 0)), glm::radians(angle),
                                           Vec3(0, 0, 1));
        for (std::size_t n = 0; n < corners; ++n) v[k + n] = Vec3(m * engine::Vec4(v[k + n], 1)) + offset;
    }
    text->UpdateVertexData();
    ++warps_;
    return true;
}

engine::Routine CurvedText::WarpText() {
    VertexCurve.preWrapMode = VertexCurve.postWrapMode = engine::WrapMode::Clamp;
    // The old values are about to equal the current ones, so this flag is what gets the first pass
    // to warp.
    if (engine::Text* t = m_TextComponent.get()) t->setHavePropertiesChanged(true);
    // Changes the field itself, whereas editModeUpdate multiplies only the argument. Starting the
    // routine twice would multiply twice.
    CurveScale = CurveScale * 10;
    old_CurveScale = CurveScale;
    old_curve = CopyAnimationCurve(VertexCurve);
    while (true) {
        engine::Text* text = m_TextComponent.get();
        if (!text) co_return;
        // A text changed while the routine slept is laid out straight by the frame's text pass,
        // which clears its flag; a layout that is not this component's own counts as a change too.
        const bool relaidOut = text->layoutSerial() != warpedLayout_ && warpedLayout_ >= 0;
        if (!text->havePropertiesChanged() && !relaidOut && old_CurveScale == CurveScale) {
            // Only the second key is compared: a curve needs two keys to be compared at all.
            if (old_curve.length() < 2 || VertexCurve.length() < 2) {
                engine::Log::error(object().path() + ": CurvedText's VertexCurve needs at least two keys; "
                                                     "the warp stops");
                co_return;
            }
            if (old_curve[1].value == VertexCurve[1].value) {
                co_await engine::NextFrame{};
                continue;
            }
        }
        old_CurveScale = CurveScale;
        old_curve = CopyAnimationCurve(VertexCurve);
        const bool warped = warpOnce(CurveScale);
        if (!warped && text->textInfo().characterCount == 0) continue;
        // Limits steady changes to at most 40 warps a second from this loop.
        co_await engine::WaitSeconds{0.025};
    }
}

}  // namespace game

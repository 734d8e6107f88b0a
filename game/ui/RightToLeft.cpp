/*
 * Switches a piece of the interface between its left-to-right and right-to-left form as the
 * current language changes. The check runs on enabling and on each update, but work is done only
 * the first time and when the direction differs from the one last applied. Alignment and scale are
 * set outright from the wanted direction, while the children's rectangles are turned over in
 * place, so those depend on mirrored_ telling which way they now face.
 */
#include "game/ui/RightToLeft.h"

#include <cmath>

#include "engine/object/SceneObject.h"
#include "engine/ui/UiRect.h"
#include "game/localization/LocalizationManager.h"

namespace game {

bool IsRightToLeftLanguage(int languageId) {
    constexpr int kArabic = 1, kHebrew = 17;
    return languageId == kArabic || languageId == kHebrew;
}

void MirrorForRightToLeft::apply() {
    const bool rtl = IsRightToLeftLanguage(LocalizationManager::currentLanguageId());
    // applied_ lets the first call through even for a left-to-right language, when rtl already
    // equals mirrored_.
    if (applied_ && rtl == mirrored_) return;
    RenderBox* b = box.get();
    if (!b) b = object().getComponent<RenderBox>();
    if (b) {
        // The alignment as laid out in data is the left-to-right one; it is taken once, before
        // the first mirroring changes it.
        if (!applied_) {
            main_ = b->mainAlignment();
            vertical_ = b->verticalDirectionOf();
        }
        // Starting from the stored alignment, not the box's present one, keeps repeated language
        // changes from adding up.
        MainAxisAlignment main = main_;
        VerticalDirection vertical = vertical_;
        if (rtl) {
            // Center and the three Space alignments are symmetric, so they stay; for them only the
            // order is reversed.
            if (main == MainAxisAlignment::Start) main = MainAxisAlignment::End;
            else if (main == MainAxisAlignment::End) main = MainAxisAlignment::Start;
            vertical = vertical == VerticalDirection::Down ? VerticalDirection::Up : VerticalDirection::Down;
        }
        b->setAlignment(main, b->crossAlignment(), vertical);
    }
    if (flipScale) {
        engine::Vec3 s = object().localScale();
        // Taking the absolute value first makes the sign depend on the direction alone, whatever
        // it was before.
        s.x = rtl ? -std::abs(s.x) : std::abs(s.x);
        object().setLocalScale(s);
    }
    // A mirror image twice over is the layout itself, so each change of direction mirrors once.
    if (mirrorChildren && rtl != mirrored_) mirrorChildRects();
    // Updated after the child mirroring above, which compares against the old value.
    mirrored_ = rtl;
    applied_ = true;
}

// Reflects each direct child that has a UiRect. Applying it a second time restores the first
// layout, so apply() must call it once per change of direction.
void MirrorForRightToLeft::mirrorChildRects() {
    for (const auto& child : object().children()) {
        auto* r = child->getComponent<engine::UiRect>();
        if (!r) continue;
        // Both minimums are saved because they are overwritten before the maximums are worked out
        // from them. Anchors 0 to 0.25 become 0.75 to 1, and offsets 10 and 30 become -30 and -10,
        // which keeps each minimum below its maximum.
        const float anchorMin = r->anchorMin.x, offsetMin = r->offsetMin.x;
        r->anchorMin.x = 1 - r->anchorMax.x;
        r->anchorMax.x = 1 - anchorMin;
        r->offsetMin.x = -r->offsetMax.x;
        r->offsetMax.x = -offsetMin;
        r->pivot.x = 1 - r->pivot.x;
        engine::Vec3 p = child->localPosition();
        p.x = -p.x;
        child->setLocalPosition(p);
    }
}

}  // namespace game

#pragma once
#include "engine/object/Object.h"
#include "game/ui/FlexLayout.h"

namespace game {

// Whether a language number (as the localization tables use them) reads right to left.
bool IsRightToLeftLanguage(int languageId);

// Mirrors a piece of the screens while the current language reads right to left, and restores it
// when the language changes back: a row or column (`box`, by default the one on this object)
// swaps Start and End and reverses its order, so that what stood first stands at the other edge;
// with `flipScale`, the object's x scale turns negative (for tracks and bars that hold no text);
// with `mirrorChildren`, each child's rectangle moves to its mirror image about this object's
// vertical middle (anchors, offsets, pivot and x), for panels laid out by anchors, whose texts stay
// readable. Rows and columns are meant to be without flexible children, whose placing ignores the
// main-axis alignment.
class MirrorForRightToLeft : public engine::Component {
public:
    engine::Ref<RenderBox> box;
    bool flipScale = false;
    bool mirrorChildren = false;

    bool mirrored() const { return mirrored_; }

protected:
    void onEnabled() override { apply(); }
    void onUpdate() override { apply(); }

private:
    void apply();
    void mirrorChildRects();
    bool mirrored_ = false;
    bool applied_ = false;
    MainAxisAlignment main_ = MainAxisAlignment::Start;
    VerticalDirection vertical_ = VerticalDirection::Down;
};

}  // namespace game

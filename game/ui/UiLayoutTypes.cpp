/*
 * Describes the flex layout components, their alignment enums and CurvedText to the engine's
 * reflection, tying text names to C++ members and values. The enums come first, then RenderBox
 * with the alignment fields, then the types that build on it or stand beside it.
 */
#include "game/ui/UiLayoutTypes.h"

#include "engine/data/Reflection.h"
#include "engine/tween/CurveCodec.h"
#include "game/ui/CurvedText.h"
#include "game/ui/FlexLayout.h"

namespace game {

using engine::reflect;

void registerUiLayoutTypes() {
    engine::reflectEnum<MainAxisAlignment>("MainAxisAlignment", {{"Start", 0},
                                                                 {"End", 1},
                                                                 {"Center", 2},
                                                                 {"SpaceBetween", 3},
                                                                 {"SpaceAround", 4},
                                                                 {"SpaceEvenly", 5}});
    // Center is 0 here while Start is 0 on the main axis, so a bare number means different things
    // in the two enums: 1 is End there and Start here.
    engine::reflectEnum<CrossAxisAlignment>("CrossAxisAlignment",
                                            {{"Center", 0}, {"Start", 1}, {"End", 2}, {"Stretch", 3}});
    engine::reflectEnum<VerticalDirection>("VerticalDirection", {{"Down", 0}, {"Up", 1}});
    // A tooltip, box or limit belongs to the field named above it in the chain, so a new field has
    // to go after the whole group of the previous one.
    reflect<RenderBox>("RenderBox")
        .base<engine::Component>()
        .field("mainAxisAlignment", &RenderBox::mainAxisAlignment)
        .spacer()
        .tooltip("How the free space is shared along the main axis.")
        .field("crossAxisAlignment", &RenderBox::crossAxisAlignment)
        .spacer()
        .box("Advanced")
        .tooltip("Where the children sit across the main axis, or Stretch to fill it.")
        .field("verticalDirection", &RenderBox::verticalDirection)
        .spacer()
        .box("Advanced")
        .tooltip("Up visits the children in reverse order.");
    // Row and Column list no fields of their own; the alignment settings reach them through the
    // RenderBox base.
    reflect<Row>("Row").base<RenderBox>();
    reflect<Column>("Column").base<RenderBox>();
    // Expanded derives from Component and not from RenderBox, so it carries no alignment.
    reflect<Expanded>("Expanded")
        .base<engine::Component>()
        .field("_flex", &Expanded::_flex)
        .min(0)
        .tooltip("Share of the free space; 0 lays the child out at its own size.");
    reflect<CurvedText>("CurvedText")
        .base<engine::Component>()
        .field("VertexCurve", &CurvedText::VertexCurve)
        .tooltip("Height of the text along its width (time 0 at the left edge, 1 at the right).")
        .field("CurveScale", &CurvedText::CurveScale)
        .tooltip("Vertical scale of the curve; a value of 1 lifts by 10 units of text space.");
}

}  // namespace game

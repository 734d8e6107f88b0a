#include "engine/ui/UiRect.h"

#include "engine/data/Reflection.h"
#include "engine/ui/UiTypes.h"

namespace engine {

void registerUiTypes() {
    reflect<UiRect>("UiRect")
        .base<Component>()
        .field("anchorMin", &UiRect::anchorMin)
        .tooltip("Lower-left anchor, as a fraction of the parent rectangle.")
        .field("anchorMax", &UiRect::anchorMax)
        .tooltip("Upper-right anchor, as a fraction of the parent rectangle.")
        .field("offsetMin", &UiRect::offsetMin)
        .tooltip("Lower-left edge's offset from the lower-left anchor.")
        .field("offsetMax", &UiRect::offsetMax)
        .tooltip("Upper-right edge's offset from the upper-right anchor.")
        .field("pivot", &UiRect::pivot)
        .tooltip("Point the rectangle turns and scales about, as a fraction of its size.");
}

}  // namespace engine

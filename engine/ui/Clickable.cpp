#include "engine/ui/Clickable.h"

namespace engine {

void Clickable::OnPointerClick(const PointerEventData&) {
    if (!interactable) return;
    ++clicks_;
    onClick.invoke();
}

}  // namespace engine

#include "game/ui/ScreenTypes.h"

#include "engine/data/Reflection.h"
#include "game/ui/CanvasManager.h"

namespace game {

void registerScreenTypes() {
    using engine::reflect;
    auto manager = reflect<CanvasManager>("CanvasManager");
    manager.base<engine::Asset>();
    std::vector<std::pair<std::string, std::int64_t>> items;
    CanvasManager::_bindGenerated(manager, items);
    engine::reflectEnum<CanvasItem>("CanvasItem", items);
    manager.field("_hideInHierarchy", &CanvasManager::_hideInHierarchy)
        .spacer()
        .tooltip("Never change the order of the list. After change the list, click on \"Generate File\" "
                 "(game-tools generate-screens). Keep the root object out of the editor's hierarchy.")
        .field("canvas", &CanvasManager::canvas)
        .spacer()
        .tooltip("The screens, each on a layer; the order defines the CanvasItem values: never reorder it.")
        .field("initialCanvas", &CanvasManager::initialCanvas)
        .spacer()
        .tooltip("The screens visible after every scene load.");

    reflect<CanvasPanel>("CanvasPanel")
        .base<engine::Asset>()
        .field("Canvas", &CanvasPanel::Canvas)
        .tooltip("Template of the panel's UI, instantiated once at start-up.")
        .field("ActiveCanvas", &CanvasPanel::ActiveCanvas)
        .tooltip("The screens this panel belongs to.");
}

}  // namespace game

#include "game/ui/ScreenTypes.h"

#include "engine/data/Reflection.h"
#include "game/ui/Buttons.h"
#include "game/ui/CanvasManager.h"
#include "game/ui/HudWidgets.h"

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

    reflect<LevelProgressionStyle1>("LevelProgressionStyle1")
        .base<engine::Component>()
        .field("ProgressionAnimator", &LevelProgressionStyle1::ProgressionAnimator)
        .tooltip("Animator with the state \"LevelProgression\", held at the progress as normalized time.")
        .method("ChangeProgression", &LevelProgressionStyle1::ChangeProgression);
    reflect<StartLevelCanvas>("StartLevelCanvas")
        .base<engine::Component>()
        .field("LevelNumber", &StartLevelCanvas::LevelNumber)
        .tooltip("Title whose translation holds \"{NUMBER}\", filled with the player's level.");
    reflect<StateButton>("StateButton")
        .base<engine::Component>()
        .field("ForegroundOpacity", &StateButton::ForegroundOpacity)
        .tooltip("Overlay shown while the state is off.")
        .method("SetState", &StateButton::SetState);
}

}  // namespace game

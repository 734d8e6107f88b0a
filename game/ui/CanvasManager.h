#pragma once
#include <optional>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/Asset.h"
#include "engine/data/Reflection.h"
#include "engine/object/SceneObject.h"
#include "game/loader/Loadable.h"

// The screen enumeration, the show and hide operations and their reflection are written by the
// screen generator (`game-tools generate-screens`) from the manager asset's screen list: edit the
// list, run the generator, and leave the text between a region marker and its "// #endregion" alone.

namespace game {

// #region Generated Enums
enum class CanvasItem
{

    StartLevel,

    CompleteLevel,

    FailedLevel,

    PlayingLevel,
};
// #endregion

// One entry of the manager's screen list.
class CanvasScreen {
public:
    std::string name;  // must spell a CanvasItem member exactly
    int layer = 0;     // screens of one layer exclude each other

    const std::vector<engine::Ref<engine::SceneObject>>& Screens() const { return _screens; }
    // The member whose name is `name`; an engine::Error when there is none.
    game::CanvasItem CanvasItem() const;
    std::optional<game::CanvasItem> findCanvasItem() const;
    void AddScreen(engine::SceneObject* gameObject, bool active);
    void ClearScreens() { _screens.clear(); }

    std::string GenerateMethod() const;
    std::string GenerateEnum() const;
    std::string GenerateBinding() const;

private:
    std::string _getMethodName() const;
    std::vector<engine::Ref<engine::SceneObject>> _screens;
};

class CanvasPanel;

// Decides which UI panels are visible: each screen sits on a layer, and showing a screen hides the
// other screens of its layer. Instantiates every panel once under one root that survives scene
// loads, and puts the screens back to the initial set after every scene load.
class CanvasManager : public engine::Asset, public ILoadableByScene {
public:
    static constexpr const char* RootName = "CanvasManager --------------------";

    bool _hideInHierarchy = true;
    std::vector<CanvasScreen> canvas;  // its order defines the CanvasItem values: never reorder it
    std::vector<game::CanvasItem> initialCanvas;

    int priority() const override { return 1; }
    // Refuses (engine::Error naming the file and the entry) a screen list naming a screen the code
    // does not have.
    void Load() override;
    // One message per entry of the screen list whose name is no CanvasItem member.
    std::vector<std::string> unknownScreens() const;
    void LoadEverytime() override;
    void AddPanel(CanvasPanel* canvasPanel);
    // The entries with distinct names, the first of each name.
    std::vector<const CanvasScreen*> AllCanvas() const;
    engine::SceneObject* root() const { return parent.get(); }

    // The "Generate File" action: both regions (and the reflection region) of a source text rewritten.
    std::string GenerateFile(const std::string& file) const;

    nlohmann::json dumpState() const override;

    // #region Generated Methods
    void ActiveStartLevel()
    {
        _activeCanvas(CanvasItem::StartLevel);
    }

    void DeactiveStartLevel()
    {
        _deactiveCanvas(CanvasItem::StartLevel);
    }

    void ActiveCompleteLevel()
    {
        _activeCanvas(CanvasItem::CompleteLevel);
    }

    void DeactiveCompleteLevel()
    {
        _deactiveCanvas(CanvasItem::CompleteLevel);
    }

    void ActiveFailedLevel()
    {
        _activeCanvas(CanvasItem::FailedLevel);
    }

    void DeactiveFailedLevel()
    {
        _deactiveCanvas(CanvasItem::FailedLevel);
    }

    void ActivePlayingLevel()
    {
        _activeCanvas(CanvasItem::PlayingLevel);
    }

    void DeactivePlayingLevel()
    {
        _deactiveCanvas(CanvasItem::PlayingLevel);
    }

// #endregion

    // The enumeration's members and the generated operations, handed to reflection.
    template <class Builder>
    static void _bindGenerated([[maybe_unused]] Builder& b,
                               [[maybe_unused]] std::vector<std::pair<std::string, std::int64_t>>& items)
    {
        // #region Generated Bindings
        items.emplace_back("StartLevel", static_cast<std::int64_t>(CanvasItem::StartLevel));
        b.method("ActiveStartLevel", &CanvasManager::ActiveStartLevel);
        b.method("DeactiveStartLevel", &CanvasManager::DeactiveStartLevel);

        items.emplace_back("CompleteLevel", static_cast<std::int64_t>(CanvasItem::CompleteLevel));
        b.method("ActiveCompleteLevel", &CanvasManager::ActiveCompleteLevel);
        b.method("DeactiveCompleteLevel", &CanvasManager::DeactiveCompleteLevel);

        items.emplace_back("FailedLevel", static_cast<std::int64_t>(CanvasItem::FailedLevel));
        b.method("ActiveFailedLevel", &CanvasManager::ActiveFailedLevel);
        b.method("DeactiveFailedLevel", &CanvasManager::DeactiveFailedLevel);

        items.emplace_back("PlayingLevel", static_cast<std::int64_t>(CanvasItem::PlayingLevel));
        b.method("ActivePlayingLevel", &CanvasManager::ActivePlayingLevel);
        b.method("DeactivePlayingLevel", &CanvasManager::DeactivePlayingLevel);

// #endregion
    }

private:
    friend struct CanvasManagerProbe;
    void _activeCanvas(game::CanvasItem item);
    void _deactiveCanvas(game::CanvasItem item);
    CanvasScreen* _getCanvas(game::CanvasItem item);
    CanvasScreen& _requireCanvas(game::CanvasItem item);

    std::string _generateCanvasMethods(const std::string& file) const;
    std::string _generateCanvasEnums(const std::string& file) const;
    std::string _generateCanvasBindings(const std::string& file) const;
    std::string _generateCanvasMethodsCode() const;
    std::string _generateCanvasEnumsCode() const;
    std::string _generateCanvasBindingsCode() const;

    engine::Ref<engine::SceneObject> parent;
};

// A UI panel: a template instantiated once at start-up and registered under its screens.
class CanvasPanel : public engine::Asset, public ILoadable {
public:
    engine::Ref<engine::SceneObject> Canvas;
    std::vector<game::CanvasItem> ActiveCanvas;

    int priority() const override { return 2; }
    void Load() override;
};

}  // namespace game

namespace engine {
template <>
struct Codec<game::CanvasScreen> {
    static void read(game::CanvasScreen& v, const Json& j, const LoadContext& c, const std::string& p);
    static Json write(const game::CanvasScreen& v) { return {{"name", v.name}, {"layer", v.layer}}; }
    static Json schema();
};
}  // namespace engine

/*
 * Shows and hides UI panels by screen, and writes the source code that belongs to the screen list.
 * At run time Load checks the names and creates the root, each CanvasPanel then passes itself to
 * AddPanel, which registers one copy of its template with its screens, and LoadEverytime applies
 * the initial visibility. Load has to come before any AddPanel, because it creates the root and
 * empties the registrations. The generator works apart from this: GenerateFile takes a source text
 * and returns it with three marked regions rewritten from the names in the list, without checking
 * them against the current enumeration.
 */
#include "game/ui/CanvasManager.h"

#include <algorithm>
#include <optional>
#include <nlohmann/json.hpp>

#include "engine/core/Error.h"
#include "engine/runtime/Engine.h"
#include "game/loader/Storage.h"

namespace game {
namespace {

// These must match the region lines of the source exactly, as they are searched for as plain text.
// The opening markers share the "// #region " prefix that regionBounds strips for its messages.
constexpr const char* kMethodsMarker = "// #region Generated Methods";
constexpr const char* kEnumsMarker = "// #region Generated Enums";
constexpr const char* kBindingsMarker = "// #region Generated Bindings";
constexpr const char* kEndMarker = "// #endregion";

std::size_t lineAt(const std::string& file, std::size_t offset) {
    return 1 + static_cast<std::size_t>(std::count(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// Where the text a region's marker opens starts and ends. A region must be opened once, and closed
// by its own "// #endregion" before any other region opens: taking the next end marker of any
// region would cut everything up to it out of the file.
std::pair<std::size_t, std::size_t> regionBounds(const std::string& file, const std::string& marker) {
    const std::string name = marker.substr(std::string("// #region ").size());
    const std::size_t at = file.find(marker);
    if (at == std::string::npos) throw engine::Error("the source has no \"" + marker + "\" line");
    if (const std::size_t again = file.find(marker, at + marker.size()); again != std::string::npos)
        throw engine::Error("the region \"" + name + "\" opens twice, at lines " + std::to_string(lineAt(file, at)) +
                            " and " + std::to_string(lineAt(file, again)));
    const std::size_t start = at + marker.size();
    const std::size_t end = file.find(kEndMarker, start);
    // Both searches start behind the marker, otherwise the region's own opening line would be
    // found as the next region.
    const std::size_t nextRegion = file.find("// #region", start);
    // This also covers a file with no end marker at all but a later region, where naming that
    // region's line tells more than the plain message below.
    if (nextRegion != std::string::npos && (end == std::string::npos || nextRegion < end))
        throw engine::Error("the region \"" + name + "\" (line " + std::to_string(lineAt(file, at)) + ") has no \"" +
                            std::string(kEndMarker) + "\" before the next region opens at line " +
                            std::to_string(lineAt(file, nextRegion)));
    if (end == std::string::npos)
        throw engine::Error("the region \"" + name + "\" (line " + std::to_string(lineAt(file, at)) + ") has no \"" +
                            std::string(kEndMarker) + "\" after it");
    return {start, end};
}

// Everything between the end of the marker and the start of its closing marker is replaced; the
// closing marker therefore starts its line afterwards, and a second run is a no-op.
std::string replaceRegion(const std::string& file, const std::string& marker, const std::string& code) {
    const auto [start, end] = regionBounds(file, marker);
    return file.substr(0, start) + code + file.substr(end);
}

// The root is kept out of the hierarchy the run's dump walks, so the manager shows its panels itself.
void dumpTree(const engine::SceneObject& root, nlohmann::json& out) {
    engine::walkTree(root, [&out](const engine::SceneObject& o) {
        nlohmann::json comps = nlohmann::json::array();
        for (auto& c : o.components()) {
            nlohmann::json k = {{"type", c->typeName()}};
            // Only the exception is written: a component without an "enabled" key is enabled, and
            // one without "state" returned null from dumpState.
            if (!c->enabled()) k["enabled"] = false;
            if (nlohmann::json state = c->dumpState(); !state.is_null()) k["state"] = std::move(state);
            comps.push_back(std::move(k));
        }
        out.push_back({{"path", o.path()},
                       {"activeSelf", o.activeSelf()},
                       {"activeInHierarchy", o.activeInHierarchy()},
                       {"components", comps}});
    });
}

}  // namespace

// --- CanvasScreen -------------------------------------------------------------------------------

std::optional<game::CanvasItem> CanvasScreen::findCanvasItem() const {
    const engine::EnumInfo& e = engine::requireEnum(typeid(game::CanvasItem));
    for (auto& [member, value] : e.members)
        if (member == name) return static_cast<game::CanvasItem>(value);
    return std::nullopt;
}

game::CanvasItem CanvasScreen::CanvasItem() const {
    // A name the code does not know is refused when the manager loads (unknownScreens), so that a
    // screen renamed in the list only never shows some other screen in its place.
    if (auto item = findCanvasItem()) return *item;
    throw engine::Error("the screen \"" + name + "\" is not a member of CanvasItem");
}

void CanvasScreen::AddScreen(engine::SceneObject* gameObject, bool active) {
    _screens.emplace_back(gameObject);
    gameObject->SetActive(active);
}

std::string CanvasScreen::_getMethodName() const {
    std::string m = name;
    std::erase(m, ' ');
    return m;
}

// Yields a pair such as ActiveStartLevel and DeactiveStartLevel. The leading newline ends the
// marker's line for the first screen and puts a blank line between later ones.
std::string CanvasScreen::GenerateMethod() const {
    const std::string m = _getMethodName();
    return "\n    void Active" + m + "()\n" + "    {\n" + "        _activeCanvas(CanvasItem::" + name + ");\n" +
           "    }\n\n" + "    void Deactive" + m + "()\n" + "    {\n" + "        _deactiveCanvas(CanvasItem::" + name +
           ");\n" + "    }\n";
}

std::string CanvasScreen::GenerateEnum() const { return "    " + name + ","; }

// The written lines use the names b and items, which are the parameters of
// CanvasManager::_bindGenerated; renaming them there means changing this text too.
std::string CanvasScreen::GenerateBinding() const {
    const std::string m = _getMethodName();
    return "\n        items.emplace_back(\"" + name + "\", static_cast<std::int64_t>(CanvasItem::" + name + "));\n" +
           "        b.method(\"Active" + m + "\", &CanvasManager::Active" + m + ");\n" + "        b.method(\"Deactive" + m +
           "\", &CanvasManager::Deactive" + m + ");\n";
}

// --- CanvasManager: screens ---------------------------------------------------------------------

std::vector<std::string> CanvasManager::unknownScreens() const {
    std::vector<std::string> out;
    const engine::EnumInfo& e = engine::requireEnum(typeid(game::CanvasItem));
    std::string known;
    for (auto& [member, value] : e.members) known += (known.empty() ? "" : ", ") + member;
    // The engine is asked for a display name only when one exists, so the check also works without
    // a running engine.
    const std::string file =
        engine::Engine::exists() ? engine::Engine::current().assets().displayFile(path()) : path();
    for (std::size_t i = 0; i < canvas.size(); ++i)
        if (!canvas[i].findCanvasItem())
            out.push_back(file + ": /fields/canvas/" + std::to_string(i) + "/name: no screen \"" + canvas[i].name +
                          "\" in the game (CanvasItem has " + known +
                          "); after renaming a screen in the list, run game-tools generate-screens and rebuild");
    return out;
}

void CanvasManager::Load() {
    // Refused before the root is created, so a bad list leaves nothing behind. Only the first
    // message is reported.
    if (const auto unknown = unknownScreens(); !unknown.empty()) throw engine::Error(unknown.front());
    engine::Engine& eng = engine::Engine::current();
    engine::SceneObject* root = eng.createObject(RootName);
    eng.dontDestroyOnLoad(root);
    if (_hideInHierarchy) root->setHideFlags(engine::HideFlags::HideInHierarchy);
    parent = root;
    // Drops panels registered by an earlier load, so that the AddPanel calls that follow start
    // from empty screens.
    for (CanvasScreen& s : canvas) s.ClearScreens();
}

// Makes one copy per panel, however many screens it lists: a panel with two entries in
// ActiveCanvas is registered twice but exists once. A panel with no entries is still copied under
// the root, but no screen shows or hides it.
void CanvasManager::AddPanel(CanvasPanel* canvasPanel) {
    engine::SceneObject* original = canvasPanel->Canvas.get();
    if (!original) throw engine::Error(canvasPanel->path() + ": the panel has no Canvas template");
    engine::SceneObject* copy = engine::instantiate(*original);
    copy->setParent(parent.get(), true);
    for (game::CanvasItem item : canvasPanel->ActiveCanvas) {
        const bool active = std::find(initialCanvas.begin(), initialCanvas.end(), item) != initialCanvas.end();
        _requireCanvas(item).AddScreen(copy, active);
    }
}

// Goes through the list in order. If two initial screens share a layer, the later one's
// _activeCanvas call hides the earlier one's panels before showing its own.
void CanvasManager::LoadEverytime() {
    for (const CanvasScreen& s : canvas) {
        const game::CanvasItem item = s.CanvasItem();
        if (std::find(initialCanvas.begin(), initialCanvas.end(), item) != initialCanvas.end()) _activeCanvas(item);
        else _deactiveCanvas(item);
    }
}

// The pointers lead into canvas itself, so they are valid only until that vector is changed.
std::vector<const CanvasScreen*> CanvasManager::AllCanvas() const {
    std::vector<const CanvasScreen*> out;
    for (const CanvasScreen& s : canvas)
        if (std::none_of(out.begin(), out.end(), [&](const CanvasScreen* o) { return o->name == s.name; }))
            out.push_back(&s);
    return out;
}

// With a repeated name the first entry wins, so AddPanel registers panels there and not with the
// later ones. CanvasItem() throws on an unknown name, so this relies on the list having passed the
// check in Load.
CanvasScreen* CanvasManager::_getCanvas(game::CanvasItem item) {
    for (CanvasScreen& s : canvas)
        if (s.CanvasItem() == item) return &s;
    return nullptr;
}

CanvasScreen& CanvasManager::_requireCanvas(game::CanvasItem item) {
    if (CanvasScreen* s = _getCanvas(item)) return *s;
    // An item value outside the enumeration has no member name, so its number is shown instead.
    const std::string* member = engine::requireEnum(typeid(game::CanvasItem)).nameOf(static_cast<std::int64_t>(item));
    throw engine::Error(path(), "/fields/canvas",
                        "no screen entry for CanvasItem " + (member ? *member : std::to_string(static_cast<int>(item))));
}

// Hides the whole layer first, the target included, and shows the target last. In the other order,
// a panel shared with another screen of the layer would end up hidden. Showing a screen that is
// already visible therefore switches its panels off and on again, which is what lets TweenOnEnable
// replay. Screens on other layers are not visited.
void CanvasManager::_activeCanvas(game::CanvasItem item) {
    CanvasScreen& target = _requireCanvas(item);
    const int layer = target.layer;
    for (CanvasScreen& s : canvas) {
        if (s.layer != layer) continue;
        for (auto& o : s.Screens())
            if (o) o->SetActive(false);
    }
    for (auto& o : target.Screens())
        if (o) o->SetActive(true);
}

// Shows nothing in exchange, so the layer can be left empty. A panel shared with another screen
// disappears from that one too.
void CanvasManager::_deactiveCanvas(game::CanvasItem item) {
    for (auto& o : _requireCanvas(item).Screens())
        if (o) o->SetActive(false);
}

nlohmann::json CanvasManager::dumpState() const {
    nlohmann::json screens = nlohmann::json::array();
    for (const CanvasScreen& s : canvas) {
        nlohmann::json objects = nlohmann::json::array();
        // A screen without registered panels never counts as visible, and otherwise a single
        // inactive panel makes it false. As activeSelf is used, a hidden parent makes no
        // difference.
        bool visible = !s.Screens().empty();
        for (auto& o : s.Screens()) {
            if (!o) continue;
            objects.push_back(o->path());
            visible = visible && o->activeSelf();
        }
        screens.push_back({{"name", s.name}, {"layer", s.layer}, {"visible", visible}, {"objects", objects}});
    }
    nlohmann::json panels = nlohmann::json::array();
    if (parent)
        for (std::size_t i = 0; i < parent->childCount(); ++i) dumpTree(*parent->child(i), panels);
    return {{"screens", screens}, {"root", parent ? parent->path() : ""}, {"panels", panels}};
}

// --- CanvasManager: the generator -----------------------------------------------------------------

std::string CanvasManager::_generateCanvasMethodsCode() const {
    std::string code;
    for (const CanvasScreen* s : AllCanvas()) code += s->GenerateMethod();
    // The last newline keeps the closing marker on a line of its own, even when the list is empty
    // and this is all the code there is.
    return code + "\n";
}

std::string CanvasManager::_generateCanvasEnumsCode() const {
    // The members get no explicit values, so each one's place among the distinct names is its
    // value: StartLevel is 0, CompleteLevel 1, FailedLevel 2 and PlayingLevel 3.
    std::string code = "\nenum class CanvasItem\n{\n";
    for (const CanvasScreen* s : AllCanvas()) code += "\n" + s->GenerateEnum() + "\n";
    return code + "};\n";
}

std::string CanvasManager::_generateCanvasBindingsCode() const {
    std::string code;
    for (const CanvasScreen* s : AllCanvas()) code += s->GenerateBinding();
    return code + "\n";
}

std::string CanvasManager::_generateCanvasMethods(const std::string& file) const {
    return replaceRegion(file, kMethodsMarker, _generateCanvasMethodsCode());
}
std::string CanvasManager::_generateCanvasEnums(const std::string& file) const {
    return replaceRegion(file, kEnumsMarker, _generateCanvasEnumsCode());
}
std::string CanvasManager::_generateCanvasBindings(const std::string& file) const {
    return replaceRegion(file, kBindingsMarker, _generateCanvasBindingsCode());
}

std::string CanvasManager::GenerateFile(const std::string& file) const {
    // Every region checked on the file as it stands, before any is rewritten, so that the lines
    // named are the file's own and nothing is written from a file with a broken region.
    for (const char* marker : {kMethodsMarker, kEnumsMarker, kBindingsMarker}) (void)regionBounds(file, marker);
    // Each step searches for its markers anew in the text the previous one returned, so it does
    // not matter that earlier replacements shift the later regions.
    return _generateCanvasBindings(_generateCanvasEnums(_generateCanvasMethods(file)));
}

// --- CanvasPanel ----------------------------------------------------------------------------------

void CanvasPanel::Load() {
    CanvasManager* manager = Storage::Get<CanvasManager>();
    if (!manager) throw engine::Error(path() + ": no CanvasManager is registered to add this panel to");
    manager->AddPanel(this);
}

}  // namespace game

namespace engine {
void Codec<game::CanvasScreen>::read(game::CanvasScreen& v, const Json& j, const LoadContext& c, const std::string& p) {
    if (!j.is_object()) c.fail(p, "expected a screen {\"name\": \"StartLevel\", \"layer\": 0}, got " + describeJson(j));
    // Unknown keys are refused so that a misspelt "layer" is reported instead of quietly leaving
    // the screen on its default layer.
    for (auto& [k, value] : j.items())
        if (k != "name" && k != "layer") c.fail(p + "/" + k, "unknown key \"" + k + "\"");
    if (!j.contains("name")) c.fail(p, "a screen needs a \"name\"");
    Codec<std::string>::read(v.name, j["name"], c, p + "/name");
    if (j.contains("layer")) Codec<int>::read(v.layer, j["layer"], c, p + "/layer");
}

// States the same rules as read: a required name, an optional integer layer and nothing else. A
// new field has to be added to read, write and this schema together.
Json Codec<game::CanvasScreen>::schema() {
    return {{"type", "object"},
            {"properties", {{"name", {{"type", "string"}}}, {"layer", {{"type", "integer"}}}}},
            {"required", {"name"}},
            {"additionalProperties", false}};
}
}  // namespace engine

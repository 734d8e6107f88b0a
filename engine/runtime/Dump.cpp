#include "engine/runtime/Dump.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/data/Reflection.h"
#include "engine/prefs/PrefStore.h"
#include "engine/runtime/Engine.h"

namespace engine {

namespace {
void dumpObject(const SceneObject& o, Json& out) {
    if (hasFlag(o.hideFlags(), HideFlags::HideInHierarchy)) return;
    Json comps = Json::array();
    for (auto& c : o.components()) {
        Json k = {{"type", c->typeName()}};
        if (!c->enabled()) k["enabled"] = false;
        if (Json state = c->dumpState(); !state.is_null()) k["state"] = std::move(state);
        comps.push_back(k);
    }
    const Vec3 p = o.position();
    const Vec3 r = o.eulerAngles();
    Json entry = {{"path", o.path()},
                  {"tag", o.tag()},
                  {"activeSelf", o.activeSelf()},
                  {"activeInHierarchy", o.activeInHierarchy()},
                  {"position", Json::array({p.x, p.y, p.z})},
                  {"rotation", Json::array({r.x, r.y, r.z})},
                  {"components", comps}};
    out.push_back(entry);
    for (std::size_t i = 0; i < o.childCount(); ++i) dumpObject(*o.child(i), out);
}
}  // namespace

Json dumpRun(Engine& engine) {
    const auto& clock = engine.clock();
    const auto& app = Application::settings();
    Json scenes = Json::array();
    for (Scene* s : engine.loadedScenes()) {
        Json objects = Json::array();
        for (auto& r : s->roots()) dumpObject(*r, objects);
        scenes.push_back({{"name", s->name()}, {"active", s == engine.activeScene()}, {"objects", objects}});
    }
    Json assets = Json::object();
    for (auto& [path, asset] : engine.assets().loadedAssets()) {
        Json state = asset->dumpState();
        if (!state.is_null()) assets[path] = {{"type", asset->typeName()}, {"state", state}};
    }
    Json prefs = Json::array();
    for (auto& e : Prefs::store().entries()) {
        if (e.kind == PrefStore::Kind::Int) prefs.push_back({{"key", e.key}, {"int", e.intValue}});
        else prefs.push_back({{"key", e.key}, {"text", e.textValue}});
    }
    Json log = Json::array();
    for (auto& l : Log::lines()) log.push_back({{"severity", severityName(l.severity)}, {"message", l.message}});
    Json subsystems = Json::object();
    for (auto& sub : engine.subsystems())
        if (Json part = sub->dump(); !part.is_null()) subsystems[sub->name()] = std::move(part);
    Json out = {{"frames", clock.frameCount},
            {"time", clock.time},
            {"sceneLoads", engine.sceneLoadCount()},
            {"application",
             {{"orientation", static_cast<int>(app.orientation)},
              {"targetFrameRate", app.targetFrameRate},
              {"qualityLevel", app.qualityLevel},
              {"platform", platformName(app.platform)},
              {"language", app.systemLanguage}}},
            {"scenes", scenes},
            {"assets", assets},
            {"prefs", prefs},
            {"log", log}};
    if (!subsystems.empty()) out["subsystems"] = std::move(subsystems);
    return out;
}

}  // namespace engine

#include "engine/runtime/Dump.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/data/Reflection.h"
#include "engine/prefs/PrefStore.h"
#include "engine/runtime/Engine.h"

namespace engine {

namespace {
// Writes a root's tree depth first, as the hierarchy lists it. Paths and world matrices are
// carried down from parent to child rather than worked out from the root for every object, and the
// walk keeps a stack of its own, so neither depth nor size makes it cost more than the entries do.
void dumpTree(const SceneObject& root, Json& out) {
    struct Frame {
        const SceneObject* object;
        Mat4 world;
        Quat rotation;
        std::size_t pathLength;  // of the path up to and including this object
        std::size_t next;        // child to visit next
    };
    std::vector<Frame> stack;
    std::string path;
    auto enter = [&](const SceneObject& o) {
        // An object hidden from the hierarchy is left out with everything under it.
        if (hasFlag(o.hideFlags(), HideFlags::HideInHierarchy)) return;
        const Mat4* parentWorld = stack.empty() ? nullptr : &stack.back().world;
        path.resize(stack.empty() ? 0 : stack.back().pathLength);
        path += '/';
        path += o.name();
        // The same products, in the same order, as SceneObject::position() and worldMatrix().
        const Vec3 p = parentWorld ? Vec3(*parentWorld * Vec4(o.localPosition(), 1)) : o.localPosition();
        const Mat4 world = parentWorld ? *parentWorld * o.localMatrix() : o.localMatrix();
        const Quat rotation = stack.empty() ? o.localRotation() : stack.back().rotation * o.localRotation();
        const Vec3 r = quatToEuler(rotation);
        Json comps = Json::array();
        for (auto& c : o.components()) {
            Json k = {{"type", c->typeName()}};
            if (!c->enabled()) k["enabled"] = false;
            if (Json state = c->dumpState(); !state.is_null()) k["state"] = std::move(state);
            comps.push_back(std::move(k));
        }
        out.push_back({{"path", path},
                       {"tag", o.tag()},
                       {"activeSelf", o.activeSelf()},
                       {"activeInHierarchy", o.activeInHierarchy()},
                       {"position", Json::array({p.x, p.y, p.z})},
                       {"rotation", Json::array({r.x, r.y, r.z})},
                       {"components", std::move(comps)}});
        stack.push_back({&o, world, rotation, path.size(), 0});
    };
    enter(root);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next < top.object->childCount()) enter(*top.object->child(top.next++));
        else stack.pop_back();
    }
}
}  // namespace

Json dumpRun(Engine& engine) {
    const auto& clock = engine.clock();
    const auto& app = Application::settings();
    Json scenes = Json::array();
    for (Scene* s : engine.loadedScenes()) {
        Json objects = Json::array();
        for (auto& r : s->roots()) dumpTree(*r, objects);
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

#include "engine/runtime/Dump.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/data/Reflection.h"
#include "engine/prefs/PrefStore.h"
#include "engine/runtime/Engine.h"

namespace engine {

namespace {
// The length of the well-formed UTF-8 sequence starting at `at`, or 0 when there is none.
std::size_t utf8Sequence(std::string_view s, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b = byte(at);
    if (b < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;  // range of the second byte
    if (b >= 0xc2 && b <= 0xdf) length = 2;
    else if (b >= 0xe0 && b <= 0xef) {
        length = 3;
        if (b == 0xe0) low = 0xa0;
        if (b == 0xed) high = 0x9f;
    } else if (b >= 0xf0 && b <= 0xf4) {
        length = 4;
        if (b == 0xf0) low = 0x90;
        if (b == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    if (at + length > s.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xbf) return 0;
    return length;
}

// Text the JSON writer accepts: every byte that is not part of well-formed UTF-8 is written as
// the four characters \xHH, so foreign text shows what it holds instead of failing the whole dump.
std::string dumpText(std::string_view s, bool* changed = nullptr) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (const std::size_t n = utf8Sequence(s, i)) {
            out.append(s, i, n);
            i += n;
            continue;
        }
        static constexpr char kHex[] = "0123456789abcdef";
        const auto b = static_cast<unsigned char>(s[i++]);
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 15];
        if (changed) *changed = true;
    }
    return out;
}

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
        path += dumpText(o.name());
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
                       {"tag", dumpText(o.tag())},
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
        Json scene = Json::object();
        scene["name"] = dumpText(s->name());
        scene["active"] = s == engine.activeScene();
        scene["objects"] = std::move(objects);
        scenes.push_back(std::move(scene));
    }
    Json assets = Json::object();
    for (auto& [path, asset] : engine.assets().loadedAssets()) {
        Json state = asset->dumpState();
        if (!state.is_null()) assets[dumpText(path)] = {{"type", asset->typeName()}, {"state", std::move(state)}};
    }
    // The store may hold text from anywhere; the warning names the entry, since the dump only
    // shows it escaped.
    PrefStore& store = Prefs::store();
    Json prefs = Json::array();
    for (auto& e : store.entries()) {
        bool foreign = false;
        const std::string key = dumpText(e.key, &foreign);
        if (e.kind == PrefStore::Kind::Int) prefs.push_back({{"key", key}, {"int", e.intValue}});
        else prefs.push_back({{"key", key}, {"text", dumpText(e.textValue, &foreign)}});
        if (foreign)
            Log::warning(dumpText(store.path()) + ": " + key +
                         ": holds text that is not UTF-8; the dump shows each bad byte as \\xHH");
    }
    Json log = Json::array();
    for (auto& l : Log::lines()) log.push_back({{"severity", severityName(l.severity)}, {"message", dumpText(l.message)}});
    // Assembled by moving each part in: a list of braces would copy the whole hierarchy.
    Json out = Json::object();
    out["frames"] = clock.frameCount;
    out["time"] = clock.time;
    out["sceneLoads"] = engine.sceneLoadCount();
    out["application"] = {{"orientation", static_cast<int>(app.orientation)},
                          {"targetFrameRate", app.targetFrameRate},
                          {"qualityLevel", app.qualityLevel},
                          {"platform", platformName(app.platform)},
                          {"language", app.systemLanguage}};
    out["scenes"] = std::move(scenes);
    out["assets"] = std::move(assets);
    out["prefs"] = std::move(prefs);
    out["log"] = std::move(log);
    if (Log::droppedLines() > 0) out["earlierLogLines"] = Log::droppedLines();
    Json subsystems = Json::object();
    for (auto& sub : engine.subsystems())
        if (Json part = sub->dump(); !part.is_null()) subsystems[sub->name()] = std::move(part);
    if (!subsystems.empty()) out["subsystems"] = std::move(subsystems);
    return out;
}

}  // namespace engine

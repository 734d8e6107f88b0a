#include "engine/data/AssetDatabase.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/data/JsonText.h"
#include "engine/data/Reflection.h"

namespace fs = std::filesystem;

namespace engine {
namespace {
void checkKeys(const Json& j, std::initializer_list<const char*> allowed, const std::string& file,
               const std::string& p) {
    for (auto& [k, v] : j.items()) {
        bool ok = false;
        for (const char* a : allowed) ok |= k == a;
        if (!ok) throw Error(file, p + "/" + pointerToken(k), "unknown key \"" + k + "\"");
    }
}
}  // namespace

AssetDatabase::AssetDatabase(std::string contentDir) : dir_(std::move(contentDir)) {
    while (dir_.size() > 1 && dir_.back() == '/') dir_.pop_back();
}

AssetDatabase::~AssetDatabase() {
    // Templates first: their components may refer to assets.
    templates_.clear();
    assets_.clear();
}

std::string AssetDatabase::displayFile(const std::string& path) const { return dir_ + "/" + path + ".json"; }

bool AssetDatabase::exists(const std::string& path) const {
    std::error_code ec;
    return fs::is_regular_file(displayFile(path), ec);
}

Json AssetDatabase::readJson(const std::string& path) const {
    const std::string file = displayFile(path);
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Error(file, "", "file not found");
    std::stringstream buf;
    buf << in.rdbuf();
    return parseJsonText(buf.str(), file);
}

Asset* AssetDatabase::load(const std::string& path) {
    if (auto it = assets_.find(path); it != assets_.end()) return it->second.get();
    const std::string file = displayFile(path);
    Json j = readJson(path);
    if (!j.is_object()) throw Error(file, "", "expected {\"type\": ..., \"fields\": {...}}");
    checkKeys(j, {"type", "fields"}, file, "");
    if (!j.contains("type") || !j["type"].is_string()) throw Error(file, "/type", "missing asset type");
    const std::string typeName = j["type"].get<std::string>();
    const TypeInfo* type = TypeRegistry::find(typeName);
    if (!type) throw Error(file, "/type", "unknown type \"" + typeName + "\"");
    if (!type->isAsset || !type->create) throw Error(file, "/type", "\"" + typeName + "\" is not an asset type");

    std::unique_ptr<Object> made = type->create();
    Asset* asset = static_cast<Asset*>(made.release());
    asset->path_ = path;
    asset->setName(fs::path(path).filename().string());
    // In the table before its fields are read, so that assets may refer to each other in a ring.
    assets_[path].reset(asset);
    LoadContext ctx;
    ctx.file = file;
    ctx.asset = [this](const std::string& p) -> Asset* { return exists(p) ? load(p) : nullptr; };
    ctx.templ = [this](const std::string& p) -> SceneObject* { return exists(p) ? loadTemplate(p) : nullptr; };
    try {
        if (j.contains("fields")) readFields(*asset, *type, j["fields"], ctx, "/fields");
        asset->onLoaded();
    } catch (...) {
        assets_.erase(path);
        throw;
    }
    return asset;
}

SceneObject* AssetDatabase::loadTemplate(const std::string& path) {
    if (auto it = templates_.find(path); it != templates_.end()) return it->second.get();
    const std::string file = displayFile(path);
    if (loading_.count(path)) throw Error(file, "", "template refers to itself");
    loading_.insert(path);
    struct Done {
        std::set<std::string>& s;
        std::string p;
        ~Done() { s.erase(p); }
    } done{loading_, path};
    Json j = readJson(path);
    auto roots = buildTrees(Json::array({j}), file, "");
    auto& slot = templates_[path];
    slot = std::move(roots.front());
    return slot.get();
}

std::vector<std::unique_ptr<SceneObject>> AssetDatabase::loadSceneObjects(const std::string& sceneName) {
    const std::string path = "Scenes/" + sceneName;
    const std::string file = displayFile(path);
    Json j = readJson(path);
    if (!j.is_object()) throw Error(file, "", "expected {\"objects\": [...]}");
    checkKeys(j, {"objects"}, file, "");
    if (!j.contains("objects")) return {};
    if (!j["objects"].is_array()) throw Error(file, "/objects", "expected a list of objects");
    return buildTrees(j["objects"], file, "/objects");
}

std::vector<std::unique_ptr<SceneObject>> AssetDatabase::buildTrees(const Json& list, const std::string& file,
                                                                    const std::string& pointer) {
    LoadContext ctx;
    ctx.file = file;
    ctx.asset = [this](const std::string& p) -> Asset* { return exists(p) ? load(p) : nullptr; };
    ctx.templ = [this](const std::string& p) -> SceneObject* { return exists(p) ? loadTemplate(p) : nullptr; };
    std::map<std::string, SceneObject*> ids;
    ctx.object = [&ids](const std::string& id) -> SceneObject* {
        auto it = ids.find(id);
        return it == ids.end() ? nullptr : it->second;
    };
    struct Pending {
        Component* component;
        const TypeInfo* type;
        const Json* fields;
        std::string pointer;
    };
    std::vector<Pending> pending;

    // Pass one builds every object and component, so that pass two can resolve references to
    // objects further down the file.
    std::function<std::unique_ptr<SceneObject>(const Json&, const std::string&)> build =
        [&](const Json& j, const std::string& p) -> std::unique_ptr<SceneObject> {
        if (!j.is_object()) ctx.fail(p, "expected an object, got " + describeJson(j));
        checkKeys(j, {"id", "name", "tag", "active", "hideFlags", "transform", "components", "children"}, file, p);
        auto obj = std::make_unique<SceneObject>("Object");
        if (j.contains("id")) {
            if (!j["id"].is_string()) ctx.fail(p + "/id", "expected a text id");
            const std::string id = j["id"].get<std::string>();
            if (!ids.emplace(id, obj.get()).second) ctx.fail(p + "/id", "duplicate id \"" + id + "\"");
            obj->setName(id);
        }
        if (j.contains("name")) {
            std::string name;
            Codec<std::string>::read(name, j["name"], ctx, p + "/name");
            obj->setName(name);
        }
        if (j.contains("tag")) {
            std::string tag;
            Codec<std::string>::read(tag, j["tag"], ctx, p + "/tag");
            obj->setTag(tag);
        }
        if (j.contains("active")) {
            bool active = true;
            Codec<bool>::read(active, j["active"], ctx, p + "/active");
            obj->active_ = active;
        }
        if (j.contains("hideFlags")) {
            HideFlags f = HideFlags::None;
            Codec<HideFlags>::read(f, j["hideFlags"], ctx, p + "/hideFlags");
            obj->setHideFlags(f);
        }
        if (j.contains("transform")) {
            const Json& t = j["transform"];
            const std::string tp = p + "/transform";
            if (!t.is_object()) ctx.fail(tp, "expected {\"position\": [x, y, z], \"rotation\": [...], \"scale\": [...]}");
            checkKeys(t, {"position", "rotation", "scale"}, file, tp);
            Vec3 v;
            if (t.contains("position")) {
                Codec<Vec3>::read(v, t["position"], ctx, tp + "/position");
                obj->setLocalPosition(v);
            }
            if (t.contains("rotation")) {
                Codec<Vec3>::read(v, t["rotation"], ctx, tp + "/rotation");
                obj->setLocalEulerAngles(v);
            }
            if (t.contains("scale")) {
                Codec<Vec3>::read(v, t["scale"], ctx, tp + "/scale");
                obj->setLocalScale(v);
            }
        }
        if (j.contains("components")) {
            const Json& cs = j["components"];
            if (!cs.is_array()) ctx.fail(p + "/components", "expected a list of components");
            for (std::size_t i = 0; i < cs.size(); ++i) {
                const Json& c = cs[i];
                const std::string cp = p + "/components/" + std::to_string(i);
                if (!c.is_object()) ctx.fail(cp, "expected {\"type\": ..., \"fields\": {...}}");
                checkKeys(c, {"type", "enabled", "fields"}, file, cp);
                if (!c.contains("type") || !c["type"].is_string()) ctx.fail(cp + "/type", "missing component type");
                const std::string typeName = c["type"].get<std::string>();
                const TypeInfo* type = TypeRegistry::find(typeName);
                if (!type) ctx.fail(cp + "/type", "unknown type \"" + typeName + "\"");
                if (!type->isComponent || !type->create)
                    ctx.fail(cp + "/type", "\"" + typeName + "\" is not a component type");
                std::unique_ptr<Object> made = type->create();
                auto* comp = static_cast<Component*>(made.release());
                obj->attach(std::unique_ptr<Component>(comp));
                if (c.contains("enabled")) {
                    bool en = true;
                    Codec<bool>::read(en, c["enabled"], ctx, cp + "/enabled");
                    comp->enabled_ = en;
                }
                if (c.contains("fields")) pending.push_back({comp, type, &c["fields"], cp + "/fields"});
            }
        }
        if (j.contains("children")) {
            const Json& ch = j["children"];
            if (!ch.is_array()) ctx.fail(p + "/children", "expected a list of objects");
            for (std::size_t i = 0; i < ch.size(); ++i)
                obj->addChild(build(ch[i], p + "/children/" + std::to_string(i)));
        }
        return obj;
    };

    std::vector<std::unique_ptr<SceneObject>> roots;
    for (std::size_t i = 0; i < list.size(); ++i)
        roots.push_back(build(list[i], pointer.empty() && list.size() == 1 ? "" : pointer + "/" + std::to_string(i)));
    for (auto& pd : pending) readFields(*pd.component, *pd.type, *pd.fields, ctx, pd.pointer);
    // Outside any scene nothing wakes; this only settles each object's activity in the hierarchy.
    for (auto& r : roots) r->refresh();
    return roots;
}

std::vector<std::string> AssetDatabase::list(const std::string& folder) const {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir_ + "/" + folder, ec))
        if (e.is_regular_file() && e.path().extension() == ".json")
            out.push_back(folder + "/" + e.path().stem().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace engine

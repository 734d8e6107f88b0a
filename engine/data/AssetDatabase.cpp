#include "engine/data/AssetDatabase.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

#include "engine/data/FileText.h"
#include "engine/data/JsonText.h"
#include "engine/data/Reflection.h"
#include "engine/data/TextAsset.h"

namespace fs = std::filesystem;

namespace engine {
namespace {
LoadContext fileContext(const std::string& file) {
    LoadContext c;
    c.file = file;
    return c;
}
}  // namespace

// Trailing slashes go because every path is joined with its own "/": "content//" becomes
// "content", while a lone "/" is kept.
AssetDatabase::AssetDatabase(std::string contentDir) : dir_(std::move(contentDir)) {
    while (dir_.size() > 1 && dir_.back() == '/') dir_.pop_back();
}

AssetDatabase::~AssetDatabase() {
    // Templates first: their components may refer to assets.
    templates_.clear();
    assets_.clear();
}

// A text asset's path already carries its extension, so only the other paths get ".json" added.
std::string AssetDatabase::displayFile(const std::string& path) const {
    if (isTextAsset(path)) return dir_ + "/" + path;
    return dir_ + "/" + path + ".json";
}

bool AssetDatabase::isTextAsset(const std::string& path) const {
    // The extension as fs::path would find it, without building a path: every file name shown
    // in a message or opened comes through here.
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name == ".." || name.substr(dot) == ".json") return false;
    return isFile(dir_ + "/" + path);
}

bool AssetDatabase::exists(const std::string& path) const { return isFile(displayFile(path)); }

bool AssetDatabase::isFile(const std::string& file) const {
    // Every level's list names its segments and every message names its file, each asking the
    // file system again; a file once found is taken to stay (one that goes fails where it is
    // read, naming itself), and one not found is looked for again.
    if (files_.count(file)) return true;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return false;
    files_.insert(file);
    return true;
}

// The file is read before anything is stored, so a failed read leaves no entry behind. The caller
// has already looked in the table, so no loaded asset is replaced here.
Asset* AssetDatabase::loadText(const std::string& path) {
    const std::string file = displayFile(path);
    std::string text = readFileText(file);
    auto asset = std::make_unique<TextAsset>();
    asset->path_ = path;
    asset->setName(fs::path(path).stem().string());
    asset->text_ = std::move(text);
    Asset* raw = asset.get();
    assets_[path] = std::move(asset);
    return raw;
}

Json AssetDatabase::readJson(const std::string& path) const {
    // An override wins over the file, which is then not opened. The value is returned as a copy,
    // so a caller may move from it without emptying the override.
    if (auto it = overrides_.find(path); it != overrides_.end()) return it->second;
    const std::string file = displayFile(path);
    return parseJsonText(readFileText(file), file);
}

// These resolvers make loading recursive: reading a field that names an asset or template can
// re-enter load or loadTemplate. A path with no file gives null, leaving the caller of the
// resolver to decide what that means. They capture this, so the context must not outlive the
// database.
void AssetDatabase::setResolvers(LoadContext& ctx) {
    // What is loaded already is answered without asking the file system: a file names the same
    // few assets again and again, and each question is a system call.
    ctx.asset = [this](const std::string& p) -> Asset* {
        if (auto it = assets_.find(p); it != assets_.end()) return it->second.get();
        return exists(p) ? load(p) : nullptr;
    };
    ctx.templ = [this](const std::string& p) -> SceneObject* {
        if (auto it = templates_.find(p); it != templates_.end()) return it->second.get();
        return exists(p) ? loadTemplate(p) : nullptr;
    };
    if (!eagerTemplates_)
        ctx.templateExists = [this](const std::string& p) { return templates_.count(p) > 0 || exists(p); };
}

Asset* AssetDatabase::load(const std::string& path) {
    if (auto it = assets_.find(path); it != assets_.end()) return it->second.get();
    if (isTextAsset(path)) return loadText(path);
    const std::string file = displayFile(path);
    Json j = readJson(path);
    if (!j.is_object()) throw Error(file, "", "expected {\"type\": ..., \"fields\": {...}}");
    checkKnownKeys(j, fileContext(file), "", {"type", "fields"});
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
    setResolvers(ctx);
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
    // A template is not in the table while it is being built, so a ring would otherwise recurse
    // without end. If A loads B and B asks for A, A is missing from templates_ but present in
    // loading_, and the load stops here.
    if (loading_.count(path)) throw Error(file, "", "template refers to itself");
    loading_.insert(path);
    // Takes the path out of loading_ on a throw as well as on return; a path left behind would
    // make every later attempt look like a self-reference.
    struct Done {
        std::set<std::string>& s;
        std::string p;
        ~Done() { s.erase(p); }
    } done{loading_, path};
    Json j = readJson(path);
    // Moved, not copied, into the one-entry list: copying a deeply nested value recurses.
    Json list = Json::array();
    list.push_back(std::move(j));
    auto roots = buildTrees(list, file, "");
    // The slot is created only after the tree is complete, so a failed build leaves no null entry
    // that a later lookup would return. The list held one object, so there is exactly one root.
    auto& slot = templates_[path];
    slot = std::move(roots.front());
    return slot.get();
}

std::vector<std::unique_ptr<SceneObject>> AssetDatabase::loadSceneObjects(const std::string& sceneName) {
    const std::string path = "Scenes/" + sceneName;
    const std::string file = displayFile(path);
    Json overridden;
    const Json* doc = &overridden;
    if (overrides_.count(path)) {
        overridden = readJson(path);
    } else {
        std::string text = readFileText(file);
        auto& [seen, parsed] = scenes_[path];
        if (parsed.is_null() || text != seen) {
            parsed = parseJsonText(text, file);
            seen = std::move(text);
        }
        doc = &parsed;
    }
    const Json& j = *doc;
    if (!j.is_object()) throw Error(file, "", "expected {\"objects\": [...]}");
    checkKnownKeys(j, fileContext(file), "", {"objects"});
    if (!j.contains("objects")) return {};
    if (!j["objects"].is_array()) throw Error(file, "/objects", "expected a list of objects");
    return buildTrees(j["objects"], file, "/objects");
}

std::vector<std::unique_ptr<SceneObject>> AssetDatabase::buildTrees(const Json& list, const std::string& file,
                                                                    const std::string& pointer) {
    LoadContext ctx;
    ctx.file = file;
    setResolvers(ctx);
    std::map<std::string, SceneObject*> ids;
    ctx.object = [&ids](const std::string& id) -> SceneObject* {
        auto it = ids.find(id);
        return it == ids.end() ? nullptr : it->second;
    };

    // Where each object stands in the file: its parent's entry here and its index in the parent's
    // list. Readers work with pointers relative to the object in hand and the full pointer is
    // spelt out only for an error, so a deep tree costs no more to read than a flat one.
    constexpr std::size_t kRoot = static_cast<std::size_t>(-1);
    struct Place {
        std::size_t parent;
        std::size_t index;
    };
    std::vector<Place> places;
    std::size_t current = kRoot;
    const bool bareRoot = pointer.empty() && list.size() == 1;  // a template: the object is the file
    auto pointerOf = [&](std::size_t at) {
        std::vector<std::size_t> chain;
        for (; at != kRoot; at = places[at].parent) chain.push_back(at);
        std::string out;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const Place& pl = places[*it];
            if (pl.parent != kRoot) out += "/children/" + std::to_string(pl.index);
            else if (!bareRoot) out += pointer + "/" + std::to_string(pl.index);
        }
        return out;
    };
    ctx.prefix = [&] { return current == kRoot ? std::string() : pointerOf(current); };

    struct Pending {
        Component* component;
        const TypeInfo* type;
        const Json* fields;
        std::size_t place;
        std::size_t index;  // of the component in its object's list
    };
    std::vector<Pending> pending;

    // One object with its components, without its children.
    auto buildOne = [&](const Json& j, const Json*& children) -> std::unique_ptr<SceneObject> {
        if (!j.is_object()) ctx.fail("", "expected an object, got " + describeJson(j));
        static constexpr const char* kKeys[] = {"id", "name", "tag", "active", "hideFlags", "transform", "components", "children"};
        const Json* at[std::size(kKeys)];
        pickKnownKeys(j, ctx, "", kKeys, at);
        const auto [idJ, nameJ, tagJ, activeJ, hideJ, transformJ, componentsJ, childrenJ] = at;
        children = childrenJ;
        auto obj = std::make_unique<SceneObject>("Object");
        if (idJ) {
            if (!idJ->is_string()) ctx.fail("/id", "expected a text id");
            const std::string& id = idJ->get_ref<const std::string&>();
            if (!ids.emplace(id, obj.get()).second) ctx.fail("/id", "duplicate id \"" + id + "\"");
            obj->setName(id);
        }
        if (nameJ) {
            std::string name;
            Codec<std::string>::read(name, *nameJ, ctx, "/name");
            obj->setName(std::move(name));
        }
        if (tagJ) {
            std::string tag;
            Codec<std::string>::read(tag, *tagJ, ctx, "/tag");
            obj->setTag(std::move(tag));
        }
        if (activeJ) {
            bool active = true;
            Codec<bool>::read(active, *activeJ, ctx, "/active");
            obj->active_ = active;
        }
        if (hideJ) {
            HideFlags f = HideFlags::None;
            Codec<HideFlags>::read(f, *hideJ, ctx, "/hideFlags");
            obj->setHideFlags(f);
        }
        if (transformJ) {
            const Json& t = *transformJ;
            if (!t.is_object())
                ctx.fail("/transform", "expected {\"position\": [x, y, z], \"rotation\": [...], \"scale\": [...]}");
            static constexpr const char* kTransform[] = {"position", "rotation", "scale"};
            const Json* part[std::size(kTransform)];
            pickKnownKeys(t, ctx, "/transform", kTransform, part);
            Vec3 v;
            if (part[0]) {
                Codec<Vec3>::read(v, *part[0], ctx, "/transform/position");
                obj->setLocalPosition(v);
            }
            if (part[1]) {
                Codec<Vec3>::read(v, *part[1], ctx, "/transform/rotation");
                obj->setLocalEulerAngles(v);
            }
            if (part[2]) {
                Codec<Vec3>::read(v, *part[2], ctx, "/transform/scale");
                obj->setLocalScale(v);
            }
        }
        if (componentsJ) {
            const Json& cs = *componentsJ;
            if (!cs.is_array()) ctx.fail("/components", "expected a list of components");
            for (std::size_t i = 0; i < cs.size(); ++i) {
                const Json& c = cs[i];
                const std::string cp = "/components/" + std::to_string(i);
                if (!c.is_object()) ctx.fail(cp, "expected {\"type\": ..., \"fields\": {...}}");
                static constexpr const char* kComponent[] = {"type", "enabled", "fields"};
                const Json* part[std::size(kComponent)];
                pickKnownKeys(c, ctx, cp, kComponent, part);
                if (!part[0] || !part[0]->is_string()) ctx.fail(cp + "/type", "missing component type");
                const std::string& typeName = part[0]->get_ref<const std::string&>();
                const TypeInfo* type = TypeRegistry::find(typeName);
                if (!type) ctx.fail(cp + "/type", "unknown type \"" + typeName + "\"");
                if (!type->isComponent || !type->create)
                    ctx.fail(cp + "/type", "\"" + typeName + "\" is not a component type");
                std::unique_ptr<Object> made = type->create();
                auto* comp = static_cast<Component*>(made.release());
                obj->attach(std::unique_ptr<Component>(comp));
                if (part[1]) {
                    bool en = true;
                    Codec<bool>::read(en, *part[1], ctx, cp + "/enabled");
                    comp->enabled_ = en;
                }
                if (part[2]) pending.push_back({comp, type, part[2], current, i});
            }
        }
        return obj;
    };

    // Pass one builds every object and component, depth first in the file's order and without
    // recursion, so that pass two can resolve references to objects further down the file. Each
    // object joins its parent before its own children are built, which keeps attaching cheap.
    struct Todo {
        const Json* json;
        SceneObject* parent;
        std::size_t parentPlace;
        std::size_t index;
    };
    std::vector<Todo> todo;
    for (std::size_t i = list.size(); i-- > 0;) todo.push_back({&list[i], nullptr, kRoot, i});
    std::vector<std::unique_ptr<SceneObject>> roots;
    while (!todo.empty()) {
        const Todo t = todo.back();
        todo.pop_back();
        places.push_back({t.parentPlace, t.index});
        current = places.size() - 1;
        const Json* children = nullptr;
        std::unique_ptr<SceneObject> built = buildOne(*t.json, children);
        SceneObject* obj = built.get();
        if (t.parent) t.parent->addChild(std::move(built));
        else roots.push_back(std::move(built));
        if (children) {
            const Json& ch = *children;
            if (!ch.is_array()) ctx.fail("/children", "expected a list of objects");
            for (std::size_t i = ch.size(); i-- > 0;) todo.push_back({&ch[i], obj, current, i});
        }
    }
    std::string fieldsAt;
    for (auto& pd : pending) {
        current = pd.place;
        fieldsAt = "/components/";
        fieldsAt += std::to_string(pd.index);
        fieldsAt += "/fields";
        readFields(*pd.component, *pd.type, *pd.fields, ctx, fieldsAt);
    }
    // Outside any scene nothing wakes; this only settles each object's activity in the hierarchy.
    for (auto& r : roots) r->refresh();
    return roots;
}

// Returns paths in the form load takes, such as "Events/OnAim" for folder "Events", without
// descending into subfolders. A folder that cannot be opened gives an empty list. The sort is
// needed because directory order is unspecified.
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

#pragma once
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Error.h"
#include "engine/data/Asset.h"
#include "engine/object/SceneObject.h"

namespace engine {

struct LoadContext;

// The content folder: assets, templates and scenes, each loaded once per run and shared.
class AssetDatabase {
public:
    explicit AssetDatabase(std::string contentDir);
    ~AssetDatabase();

    const std::string& contentDir() const { return dir_; }
    // The file of `path` as messages show it: "content/Events/OnAim.json".
    std::string displayFile(const std::string& path) const;
    bool exists(const std::string& path) const;
    // A path with an extension other than .json naming a file of the folder: a TextAsset.
    bool isTextAsset(const std::string& path) const;

    // Loads (or returns the loaded) asset at `path`; a missing file or bad data throws Error.
    Asset* load(const std::string& path);
    template <class T>
    T* load(const std::string& path) {
        Asset* a = load(path);
        T* t = dynamic_cast<T*>(a);
        if (!t) throw Error(displayFile(path), "/type", "is a " + a->typeName() + ", not the kind of asset asked for");
        return t;
    }
    // A template: a live object tree outside every scene, whose hooks never run.
    SceneObject* loadTemplate(const std::string& path);
    // The object trees of a scene file, built and wired but not yet in any scene.
    std::vector<std::unique_ptr<SceneObject>> loadSceneObjects(const std::string& sceneName);
    // Asset paths directly inside `folder`, sorted.
    std::vector<std::string> list(const std::string& folder) const;
    // Reads and parses a JSON file of the content folder; parse errors name line and column.
    nlohmann::json readJson(const std::string& path) const;

    const std::map<std::string, std::unique_ptr<Asset>>& loadedAssets() const { return assets_; }

    // Makes readJson(path) answer `doc` instead of the file: the content check loads a file again
    // with each fault it found taken out, to find the faults after it.
    void overrideJson(const std::string& path, nlohmann::json doc) { overrides_[path] = std::move(doc); }

    // Template references (TemplateRef) normally wait for their first use; the content check
    // builds them as they are read, so that every file leaning on a bad template says so.
    void buildTemplatesWhenRead(bool on) { eagerTemplates_ = on; }

private:
    std::vector<std::unique_ptr<SceneObject>> buildTrees(const nlohmann::json& list, const std::string& file,
                                                         const std::string& pointer);
    Asset* loadText(const std::string& path);
    bool isFile(const std::string& file) const;
    // The reference resolvers every file's reading shares.
    void setResolvers(LoadContext& ctx);
    std::string dir_;
    std::map<std::string, std::unique_ptr<Asset>> assets_;
    std::map<std::string, std::unique_ptr<SceneObject>> templates_;
    std::set<std::string> loading_;
    std::map<std::string, nlohmann::json> overrides_;
    // Each scene file's text as last read, and its parse: Next and Retry load the same scene again,
    // and a file read back unchanged is not parsed again.
    std::map<std::string, std::pair<std::string, nlohmann::json>> scenes_;
    bool eagerTemplates_ = false;
    mutable std::set<std::string> files_;
};

}  // namespace engine

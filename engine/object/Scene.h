#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/object/SceneObject.h"

namespace engine {

enum class LoadMode { Single, Additive };

// A loaded scene: its name and its root objects. Adding a root to a scene wakes the root's tree
// (created, then enabled, object by object); removing one does not run hooks by itself.
class Scene {
public:
    explicit Scene(std::string name, int handle) : name_(std::move(name)), handle_(handle) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int handle() const { return handle_; }
    const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }
    SceneObject* addRoot(std::unique_ptr<SceneObject> root);
    SceneObject* findRoot(const std::string& name) const;

private:
    friend class SceneObject;
    friend class Engine;
    std::unique_ptr<SceneObject> takeRoot(SceneObject* root);
    void insertRoot(std::unique_ptr<SceneObject> root);

    std::string name_;
    int handle_;
    std::vector<std::unique_ptr<SceneObject>> roots_;
};

}  // namespace engine

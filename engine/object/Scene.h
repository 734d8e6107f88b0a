#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/object/SceneObject.h"

namespace engine {

enum class LoadMode { Single, Additive };

// A loaded scene: its name and its root objects. Adding a root to a scene wakes the root's tree
// (created, then enabled, object by object); removing one does not run hooks by itself. The frame
// loop that makes a scene hands itself in as the host its components' routines run on.
class Scene {
public:
    Scene(std::string name, int handle, RoutineHost* routines = nullptr)
        : name_(std::move(name)), handle_(handle), routines_(routines) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int handle() const { return handle_; }
    const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }
    SceneObject* addRoot(std::unique_ptr<SceneObject> root);
    SceneObject* findRoot(const std::string& name) const;
    // Where the routines of this scene's components run; null in a scene no frame loop made.
    RoutineHost* routineHost() const { return routines_; }

private:
    friend class SceneObject;
    friend class Engine;
    std::unique_ptr<SceneObject> takeRoot(SceneObject* root);
    void insertRoot(std::unique_ptr<SceneObject> root);

    std::string name_;
    int handle_;
    RoutineHost* routines_;
    std::vector<std::unique_ptr<SceneObject>> roots_;
};

}  // namespace engine

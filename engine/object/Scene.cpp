/*
 * Holds a scene's root objects and owns them. addRoot places a tree and then refreshes it, while
 * insertRoot only places it, leaving the hooks to its caller.
 */
#include "engine/object/Scene.h"

#include <algorithm>

#include "engine/object/Component.h"

namespace engine {

Scene::~Scene() = default;

SceneObject* Scene::addRoot(std::unique_ptr<SceneObject> root) {
    SceneObject* r = root.get();
    insertRoot(std::move(root));
    r->refresh();
    return r;
}

void Scene::insertRoot(std::unique_ptr<SceneObject> root) {
    root->parent_ = nullptr;
    root->setSceneRecursive(this);
    roots_.push_back(std::move(root));
    Component::noteLiveChange();
}

// Hands ownership back, or null when the object is no root here; the tree's scene_ pointers stay
// set.
std::unique_ptr<SceneObject> Scene::takeRoot(SceneObject* root) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [root](auto& r) { return r.get() == root; });
    if (it == roots_.end()) return nullptr;
    std::unique_ptr<SceneObject> out = std::move(*it);
    roots_.erase(it);
    Component::noteLiveChange();
    return out;
}

SceneObject* Scene::findRoot(const std::string& name) const {
    for (auto& r : roots_)
        if (r->name() == name) return r.get();
    return nullptr;
}

}  // namespace engine

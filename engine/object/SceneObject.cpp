#include "engine/object/SceneObject.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Error.h"
#include "engine/scene/Scene.h"

namespace engine {

SceneObject::SceneObject(std::string name) { setName(std::move(name)); }

SceneObject::~SceneObject() {
    // Children before components, so that no child outlives a component it may point at.
    children_.clear();
    components_.clear();
}

SceneObject* SceneObject::root() {
    SceneObject* r = this;
    while (r->parent_) r = r->parent_;
    return r;
}

void SceneObject::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    refresh();
}

void SceneObject::refresh() {
    activeInHierarchy_ = active_ && (parent_ ? parent_->activeInHierarchy_ : true);
    // By index: a hook may add components or children while we walk.
    for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->sync();
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->refresh();
}

void SceneObject::setSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (auto& c : children_) c->setSceneRecursive(scene);
}

Component* SceneObject::attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->object_ = this;
    components_.push_back(std::move(component));
    c->sync();
    return c;
}

SceneObject* SceneObject::addChild(std::unique_ptr<SceneObject> child) {
    SceneObject* c = child.get();
    c->parent_ = this;
    c->setSceneRecursive(scene_);
    children_.push_back(std::move(child));
    c->refresh();
    return c;
}

SceneObject* SceneObject::findChild(const std::string& name) const {
    for (auto& c : children_)
        if (c->name() == name) return c.get();
    return nullptr;
}

bool SceneObject::isDescendantOf(const SceneObject* other) const {
    for (const SceneObject* p = this; p; p = p->parent_)
        if (p == other) return true;
    return false;
}

std::string SceneObject::path() const {
    std::string out = "/" + name();
    for (const SceneObject* p = parent_; p; p = p->parent_) out = "/" + p->name() + out;
    return out;
}

std::unique_ptr<SceneObject> SceneObject::detach() {
    if (parent_) {
        auto& siblings = parent_->children_;
        auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& c) { return c.get() == this; });
        std::unique_ptr<SceneObject> self = std::move(*it);
        siblings.erase(it);
        parent_ = nullptr;
        return self;
    }
    if (scene_) return scene_->takeRoot(this);
    throw Error("object \"" + name() + "\" is the root of a template and cannot be moved");
}

void SceneObject::setParent(SceneObject* parent, bool keepWorld) {
    if (parent == parent_) return;
    if (parent && parent->isDescendantOf(this))
        throw Error("object \"" + name() + "\" cannot become a child of its own descendant \"" + parent->name() + "\"");
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    Scene* targetScene = parent ? parent->scene_ : scene_;
    std::unique_ptr<SceneObject> self = detach();
    if (parent) {
        parent->addChild(std::move(self));
    } else if (targetScene) {
        targetScene->addRoot(std::move(self));
    } else {
        throw Error("object \"" + name() + "\" has no scene to become a root of");
    }
    if (keepWorld) {
        setPosition(worldPos);
        setRotation(worldRot);
    }
}

Mat4 SceneObject::localMatrix() const {
    Mat4 m = glm::translate(Mat4(1), localPosition_);
    m *= glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

Mat4 SceneObject::worldMatrix() const { return parent_ ? parent_->worldMatrix() * localMatrix() : localMatrix(); }

Vec3 SceneObject::position() const { return parent_ ? Vec3(parent_->worldMatrix() * Vec4(localPosition_, 1)) : localPosition_; }

void SceneObject::setPosition(const Vec3& world) {
    localPosition_ = parent_ ? Vec3(glm::inverse(parent_->worldMatrix()) * Vec4(world, 1)) : world;
}

Quat SceneObject::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

void SceneObject::setRotation(const Quat& world) {
    localRotation_ = parent_ ? glm::inverse(parent_->rotation()) * world : world;
}

Vec3 SceneObject::transformPoint(const Vec3& local) const { return Vec3(worldMatrix() * Vec4(local, 1)); }

void SceneObject::removeDestroyedComponents() {
    std::erase_if(components_, [](auto& c) { return c->destroyed_; });
}

}  // namespace engine

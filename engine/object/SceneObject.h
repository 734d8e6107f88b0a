#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/object/Component.h"
#include "engine/object/Object.h"

namespace engine {

class Scene;

enum class HideFlags : int {
    None = 0,
    HideInHierarchy = 1,
    HideInInspector = 2,
    DontSave = 4,
    HideAndDontSave = 7,
};
inline bool hasFlag(HideFlags set, HideFlags f) { return (static_cast<int>(set) & static_cast<int>(f)) != 0; }

// A node of a scene: name, tag, active flag, transform, components and ordered children.
// A scene object owns its components and its children; scenes own their roots, and the asset
// database owns the roots of templates.
class SceneObject final : public Object {
public:
    explicit SceneObject(std::string name = "Object");
    ~SceneObject() override;

    // --- identity -------------------------------------------------------------------------
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(const std::string& tag) const { return tag_ == tag; }
    HideFlags hideFlags() const { return hideFlags_; }
    void setHideFlags(HideFlags f) { hideFlags_ = f; }

    // --- activity -------------------------------------------------------------------------
    bool activeSelf() const { return active_; }
    // Own flag and every ancestor's; a template's objects have one too, though no hook runs there.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);
    void SetActive(bool active) { setActive(active); }  // the name callback lists bind to

    // --- hierarchy ------------------------------------------------------------------------
    SceneObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
    std::size_t childCount() const { return children_.size(); }
    SceneObject* child(std::size_t i) const { return children_.at(i).get(); }
    SceneObject* root();
    Scene* scene() const { return scene_; }
    // Moves this object under `parent` (null: a root of `parent`'s scene, or of this object's
    // own scene). Keeps the world pose when `keepWorld` is set.
    void setParent(SceneObject* parent, bool keepWorld = true);
    SceneObject* addChild(std::unique_ptr<SceneObject> child);
    SceneObject* findChild(const std::string& name) const;
    bool isDescendantOf(const SceneObject* other) const;
    // "/Root/Child"
    std::string path() const;

    // --- transform ------------------------------------------------------------------------
    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    void setLocalPosition(const Vec3& p) { localPosition_ = p; posed(); }
    void setLocalRotation(const Quat& q) { localRotation_ = q; posed(); }
    void setLocalEulerAngles(const Vec3& degrees) { localRotation_ = eulerToQuat(degrees); posed(); }
    Vec3 localEulerAngles() const { return quatToEuler(localRotation_); }
    void setLocalScale(const Vec3& s) { localScale_ = s; posed(); }
    // How many times its own pose or parent has changed: whoever keeps something worked out from
    // the world pose can tell, along the chain up to the root, that nothing it depends on moved
    // since it last looked.
    std::uint64_t poseChanges() const { return poseChanges_; }
    Mat4 localMatrix() const;
    Mat4 worldMatrix() const;
    Vec3 position() const;
    void setPosition(const Vec3& world);
    Quat rotation() const;
    void setRotation(const Quat& world);
    Vec3 eulerAngles() const { return quatToEuler(rotation()); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 transformPoint(const Vec3& local) const;

    // --- components -----------------------------------------------------------------------
    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        return static_cast<T*>(attach(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    Component* attach(std::unique_ptr<Component> component);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // This object's and its descendants', depth first; inactive objects are skipped unless asked.
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        auto all = getComponentsInChildren<T>(includeInactive);
        return all.empty() ? nullptr : all.front();
    }

private:
    friend class Scene;
    friend class Engine;
    friend class AssetDatabase;
    friend class Component;
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        std::vector<const SceneObject*> stack{this};
        while (!stack.empty()) {
            const SceneObject* o = stack.back();
            stack.pop_back();
            if (!includeInactive && !o->activeInHierarchy_) continue;
            for (auto& c : o->components_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
            for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
        }
    }
    std::unique_ptr<SceneObject> detach();  // takes this object out of its parent or scene
    void setSceneRecursive(Scene* scene);
    // Recomputes activity down the tree and delivers the hooks that follow from it.
    void refresh();
    void removeDestroyedComponents();

    bool active_ = true;
    bool activeInHierarchy_ = true;
    bool destroyPending_ = false;
    Scene* scene_ = nullptr;
    Vec3 localPosition_{0};
    Quat localRotation_{1, 0, 0, 0};
    SceneObject* parent_ = nullptr;
    std::uint64_t poseChanges_ = 0;
    void posed() { ++poseChanges_; }
    std::vector<std::unique_ptr<SceneObject>> children_;
    Vec3 localScale_{1};
    std::vector<std::unique_ptr<Component>> components_;
    std::string tag_ = "Untagged";
    HideFlags hideFlags_ = HideFlags::None;
};

// Depth first in child order over the tree under `root`, root included, on a stack of its own so
// that depth is no limit. An object `enter` refuses is passed over with everything under it.
// `stack` is scratch space a caller walking many trees in a row can lend to save allocations.
// `Obj` is SceneObject or const SceneObject.
template <class Obj, class Enter, class Visit>
void walkTree(Obj& root, Enter&& enter, Visit&& visit, std::vector<Obj*>& stack) {
    stack.clear();
    stack.push_back(&root);
    while (!stack.empty()) {
        Obj* o = stack.back();
        stack.pop_back();
        if (!enter(*o)) continue;
        visit(*o);
        for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(it->get());
    }
}

template <class Obj, class Enter, class Visit>
void walkTree(Obj& root, Enter&& enter, Visit&& visit) {
    std::vector<Obj*> stack;
    walkTree(root, enter, visit, stack);
}

// Every object of the tree, root included, in hierarchy order.
template <class Obj, class Visit>
void walkTree(Obj& root, Visit&& visit) {
    walkTree(root, [](const SceneObject&) { return true; }, visit);
}

}  // namespace engine

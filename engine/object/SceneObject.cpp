/*
 * Keeps a tree in which each object owns its children and components, and derives world poses from
 * local ones on demand. Adding a child links the parent, sets the scene through the subtree, then
 * calls refresh, which recomputes activeInHierarchy_ from the top down and syncs the components.
 * Moving an object is a detach followed by addChild or Scene::addRoot.
 */
#include "engine/object/SceneObject.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Error.h"
#include "engine/object/Scene.h"

namespace engine {

namespace {
// An object and its ancestors, kept from the object up so that walks from the root need no
// recursion. Most objects sit a few levels deep, and those need no allocation.
class Lineage {
public:
    explicit Lineage(const SceneObject* o) {
        for (; o; o = o->parent()) {
            if (size_ < kInline) inline_[size_] = o;
            else more_.push_back(o);
            ++size_;
        }
    }
    // From the root down to the object itself.
    template <class F>
    void fromRoot(F&& visit) const {
        // With 34 levels the root sits at i = 33, read from more_[1]; index 0 is the object
        // itself.
        for (std::size_t i = size_; i-- > 0;) visit(*(i < kInline ? inline_[i] : more_[i - kInline]));
    }

private:
    static constexpr std::size_t kInline = 32;
    const SceneObject* inline_[kInline] = {};
    std::vector<const SceneObject*> more_;
    std::size_t size_ = 0;
};
}  // namespace

SceneObject::SceneObject(std::string name) { setName(std::move(name)); }

SceneObject::~SceneObject() {
    // Children before components, so that no child outlives a component it may point at. The
    // tree is taken apart from its leaves, so a deep chain cannot exhaust the stack.
    std::vector<std::unique_ptr<SceneObject>> pending = std::move(children_);
    children_.clear();
    while (!pending.empty()) {
        SceneObject* last = pending.back().get();
        if (last->children_.empty()) {
            pending.pop_back();
            continue;
        }
        // Children move to the pending list first, so each object taken off it is freed with none
        // left and its destructor has no subtree to descend into.
        for (auto& c : last->children_) pending.push_back(std::move(c));
        last->children_.clear();
    }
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
    // Depth first with a stack of its own instead of recursion, so that depth is no limit; by
    // index, since a hook may add components or children while we walk.
    struct Frame {
        SceneObject* object;
        std::size_t next;
    };
    std::vector<Frame> stack;
    auto visit = [&stack](SceneObject* o) {
        // The parent's flag must already be up to date, which the parent-first walk ensures below
        // the starting object; a root counts as having an active parent.
        o->activeInHierarchy_ = o->active_ && (o->parent_ ? o->parent_->activeInHierarchy_ : true);
        for (std::size_t i = 0; i < o->components_.size(); ++i) o->components_[i]->sync();
        if (!o->children_.empty()) stack.push_back({o, 0});
    };
    visit(this);
    while (!stack.empty()) {
        Frame& top = stack.back();
        // next advances before visit runs, because visit may grow the stack and leave top
        // dangling.
        if (top.next < top.object->children_.size()) visit(top.object->children_[top.next++].get());
        else stack.pop_back();
    }
}

// Runs no hooks. The whole subtree gets its scene before refresh calls the first one, so hooks
// find one scene throughout the tree.
void SceneObject::setSceneRecursive(Scene* scene) {
    std::vector<SceneObject*> stack{this};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        o->scene_ = scene;
        for (auto& c : o->children_) stack.push_back(c.get());
    }
}

Component* SceneObject::attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    // sync does nothing without an object, so this comes first.
    c->object_ = this;
    components_.push_back(std::move(component));
    c->sync();
    return c;
}

SceneObject* SceneObject::addChild(std::unique_ptr<SceneObject> child) {
    SceneObject* c = child.get();
    c->parent_ = this;
    c->posed();
    c->setSceneRecursive(scene_);
    children_.push_back(std::move(child));
    Component::noteLiveChange();
    c->refresh();
    return c;
}

SceneObject* SceneObject::findChild(const std::string& name) const {
    for (auto& c : children_)
        if (c->name() == name) return c.get();
    return nullptr;
}

// An object counts as its own descendant, which lets setParent refuse the object itself as parent.
bool SceneObject::isDescendantOf(const SceneObject* other) const {
    for (const SceneObject* p = this; p; p = p->parent_)
        if (p == other) return true;
    return false;
}

std::string SceneObject::path() const {
    const Lineage lineage(this);
    // Measured first to reserve the string once: "arm" under "body" gives 5 + 4 = 9 characters,
    // "/body/arm".
    std::size_t length = 0;
    lineage.fromRoot([&](const SceneObject& o) { length += 1 + o.name().size(); });
    std::string out;
    out.reserve(length);
    lineage.fromRoot([&](const SceneObject& o) {
        out += '/';
        out += o.name();
    });
    return out;
}

// Unlinks the object and gives its ownership to the caller, without a refresh: enabled components
// stay enabled, so a move between two active places switches nothing off and on.
std::unique_ptr<SceneObject> SceneObject::detach() {
    if (parent_) {
        auto& siblings = parent_->children_;
        auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& c) { return c.get() == this; });
        // Moved out before the erase, which would otherwise free this very object.
        std::unique_ptr<SceneObject> self = std::move(*it);
        siblings.erase(it);
        parent_ = nullptr;
        posed();
        Component::noteLiveChange();
        return self;
    }
    if (scene_) return scene_->takeRoot(this);
    throw Error("object \"" + name() + "\" is the root of a template and cannot be moved");
}

void SceneObject::setParent(SceneObject* parent, bool keepWorld) {
    if (parent == parent_) return;
    if (parent && parent->isDescendantOf(this))
        throw Error("object \"" + name() + "\" cannot become a child of its own descendant \"" + parent->name() + "\"");
    // Read before detaching, while the old ancestors still define them. Under a new unrotated,
    // unscaled parent at (2, 0, 0), an object at (5, 0, 0) gets local position (3, 0, 0). Local
    // scale is kept, so world scale may change.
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

// Applied to a point, this scales first, then rotates, then translates.
Mat4 SceneObject::localMatrix() const {
    Mat4 m = glm::translate(Mat4(1), localPosition_);
    m *= glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

Mat4 SceneObject::worldMatrix() const {
    // Multiplied from the root down, as parent-times-local at every level, without recursing.
    Mat4 m(1);
    bool first = true;
    Lineage(this).fromRoot([&](const SceneObject& o) {
        m = first ? o.localMatrix() : m * o.localMatrix();
        first = false;
    });
    return m;
}

// An object's own rotation and scale do not move its origin, so the parent's matrix is enough; w =
// 1 makes translations count.
Vec3 SceneObject::position() const { return parent_ ? Vec3(parent_->worldMatrix() * Vec4(localPosition_, 1)) : localPosition_; }

void SceneObject::setPosition(const Vec3& world) {
    localPosition_ = parent_ ? Vec3(glm::inverse(parent_->worldMatrix()) * Vec4(world, 1)) : world;
    posed();
}

Quat SceneObject::rotation() const {
    Quat q(1, 0, 0, 0);
    bool first = true;
    Lineage(this).fromRoot([&](const SceneObject& o) {
        q = first ? o.localRotation_ : q * o.localRotation_;
        first = false;
    });
    return q;
}

void SceneObject::setRotation(const Quat& world) {
    // From world = parent * local follows local = inverse(parent) * world; the order matters,
    // since quaternion products do not commute.
    localRotation_ = parent_ ? glm::inverse(parent_->rotation()) * world : world;
    posed();
}

Vec3 SceneObject::transformPoint(const Vec3& local) const { return Vec3(worldMatrix() * Vec4(local, 1)); }

void SceneObject::removeDestroyedComponents() {
    // Erasing shifts later components down, so this must not run while refresh walks them by
    // index.
    std::erase_if(components_, [](auto& c) { return c->destroyed_; });
}

}  // namespace engine

// Object lifetime: creating, copying and destroying objects.
#include <algorithm>

#include "engine/core/Log.h"
#include "engine/data/Reflection.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/EngineInternal.h"

namespace engine {
using detail::kTimeEpsilon;
using detail::takeDue;

SceneObject* Engine::createObject(const std::string& name, SceneObject* parent) {
    auto obj = std::make_unique<SceneObject>(name);
    if (parent) return parent->addChild(std::move(obj));
    if (!active_) throw Error("no scene is loaded to create \"" + name + "\" in");
    return active_->addRoot(std::move(obj));
}

namespace {
// One object of a copied tree, without its children.
std::unique_ptr<SceneObject> cloneOne(const SceneObject& src, Remap& remap,
                                      std::vector<std::pair<const Component*, Component*>>& comps) {
    auto copy = std::make_unique<SceneObject>(src.name());
    copy->setTag(src.tag());
    copy->setHideFlags(src.hideFlags());
    copy->setLocalPosition(src.localPosition());
    copy->setLocalRotation(src.localRotation());
    copy->setLocalScale(src.localScale());
    if (!src.activeSelf()) copy->setActive(false);
    remap.map[&src] = copy.get();
    for (auto& c : src.components()) {
        const TypeInfo* t = c->typeInfo();
        if (!t || !t->create)
            throw Error("cannot copy \"" + src.name() + "\": its component " + c->typeName() + " is not registered");
        std::unique_ptr<Object> made = t->create();
        auto* k = static_cast<Component*>(made.get());
        made.release();
        k->setEnabled(c->enabled());
        copy->attach(std::unique_ptr<Component>(k));
        remap.map[c.get()] = k;
        comps.emplace_back(c.get(), k);
    }
    return copy;
}

// Copies depth first in the original's order; each copy joins its parent before its own children
// are made, so that neither depth nor the tree's size makes attaching cost more than once.
std::unique_ptr<SceneObject> cloneTree(const SceneObject& src, Remap& remap,
                                       std::vector<std::pair<const Component*, Component*>>& comps) {
    std::unique_ptr<SceneObject> root = cloneOne(src, remap, comps);
    std::vector<std::pair<const SceneObject*, SceneObject*>> todo;  // original, the copy of its parent
    for (auto it = src.children().rbegin(); it != src.children().rend(); ++it) todo.emplace_back(it->get(), root.get());
    while (!todo.empty()) {
        auto [original, parent] = todo.back();
        todo.pop_back();
        SceneObject* copy = parent->addChild(cloneOne(*original, remap, comps));
        for (auto it = original->children().rbegin(); it != original->children().rend(); ++it)
            todo.emplace_back(it->get(), copy);
    }
    return root;
}
}  // namespace

std::unique_ptr<SceneObject> Engine::makeCopy(const SceneObject& original) {
    Remap remap;
    std::vector<std::pair<const Component*, Component*>> comps;
    std::unique_ptr<SceneObject> copy = cloneTree(original, remap, comps);
    copy->setName(original.name() + "(Clone)");
    // Stored fields first, then references into the copied tree are pointed at the copy.
    for (auto& [src, dst] : comps) copyFields(*src, *dst, *src->typeInfo());
    for (auto& [src, dst] : comps) remapFields(*dst, *src->typeInfo(), remap);
    return copy;
}

SceneObject* Engine::place(std::unique_ptr<SceneObject> copy, SceneObject* parent) {
    if (parent) return parent->addChild(std::move(copy));
    if (!active_) throw Error("no scene is loaded to copy \"" + copy->name() + "\" into");
    return active_->addRoot(std::move(copy));
}

SceneObject* Engine::instantiate(const SceneObject& original, SceneObject* parent) {
    return place(makeCopy(original), parent);
}

SceneObject* Engine::instantiate(const SceneObject& original, const Vec3& position, const Quat& rotation,
                                 SceneObject* parent) {
    // Placed before it wakes, so that its created hooks already see where it is.
    std::unique_ptr<SceneObject> copy = makeCopy(original);
    if (parent) {
        copy->setLocalPosition(Vec3(glm::inverse(parent->worldMatrix()) * Vec4(position, 1)));
        copy->setLocalRotation(glm::inverse(parent->rotation()) * rotation);
    } else {
        copy->setLocalPosition(position);
        copy->setLocalRotation(rotation);
    }
    return place(std::move(copy), parent);
}

void Engine::destroy(Object* target, double delaySeconds) {
    if (!target) return;
    destroys_.push_back({clock_.time + std::max(0.0, delaySeconds), Ref<Object>(target)});
}

void Engine::runTreeDestroyHooks(SceneObject* root, bool retire) {
    // Every hook of the tree runs while the whole tree still exists. A subtree whose hooks ran
    // earlier in the same frame is passed over.
    std::vector<SceneObject*> order;
    std::vector<SceneObject*> stack{root};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (o->destroyPending_) continue;
        o->destroyPending_ = true;
        order.push_back(o);
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
    }
    for (SceneObject* o : order)
        for (std::size_t i = 0; i < o->components_.size(); ++i) o->components_[i]->runDestroy();
    if (!retire) return;
    for (SceneObject* o : order) {
        for (auto& c : o->components_) c->retire();
        o->retire();
    }
}

void Engine::destroyTree(std::unique_ptr<SceneObject> root) {
    runTreeDestroyHooks(root.get(), false);
}

void Engine::runDestroys(const std::vector<PendingDestroy>& due) {
    // In the order asked, each tree's hooks run and then references to it read as missing, as if it
    // were gone. The objects themselves leave their lists and are freed together afterwards: one
    // pass over each list that lost entries, where a search and an erase per destroy made a frame
    // that destroys many objects quadratic.
    std::vector<SceneObject*> trees;
    std::vector<SceneObject*> owners;  // objects that lost components
    for (const PendingDestroy& d : due) {
        Object* target = d.target.get();
        if (!target) continue;
        if (auto* obj = dynamic_cast<SceneObject*>(target)) {
            if (!obj->scene() && !obj->parent()) {
                Log::error("\"" + obj->name() + "\" is the root of a template; templates are not destroyed");
                continue;
            }
            runTreeDestroyHooks(obj, true);
            trees.push_back(obj);
        } else if (auto* comp = dynamic_cast<Component*>(target)) {
            comp->runDestroy();
            comp->retire();
            if (SceneObject* owner = comp->objectPtr()) owners.push_back(owner);
        } else {
            Log::error("assets live for the whole run and are not destroyed");
        }
    }

    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    for (SceneObject* owner : owners)
        if (!owner->destroyPending_) owner->removeDestroyedComponents();

    // A tree whose parent goes too leaves with it. The lists are found from where each tree
    // stands now, since a hook may have moved it.
    std::vector<std::vector<std::unique_ptr<SceneObject>>*> lists;
    for (SceneObject* obj : trees) {
        if (obj->parent_) {
            if (!obj->parent_->destroyPending_) lists.push_back(&obj->parent_->children_);
        } else if (obj->scene_) {
            lists.push_back(&obj->scene_->roots_);
        }
    }
    std::sort(lists.begin(), lists.end());
    lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
    std::vector<std::unique_ptr<SceneObject>> freed;
    for (auto* list : lists) {
        for (auto& entry : *list)
            if (entry->destroyPending_) freed.push_back(std::move(entry));
        std::erase(*list, nullptr);
    }
}

}  // namespace engine

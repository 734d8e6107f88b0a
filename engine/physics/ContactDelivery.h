#pragma once
#include <cstddef>
#include <optional>

#include "engine/object/Component.h"
#include "engine/object/SceneObject.h"
#include "engine/physics/ContactEars.h"

namespace engine {

// What both physics layers share in telling components about contacts.
enum class ContactPhase { Enter = 0, Stay = 1, Exit = 2 };

// One layer's hooks, by phase: trigger volumes bring the other collider, solid contacts a hit.
// `first` is the Component::ContactHook of the trigger's enter; the collision's follow it.
template <class Other, class Hit>
struct ContactHooks {
    void (Component::*trigger[3])(Other&);
    void (Component::*collision[3])(const Hit&);
    Component::ContactHook first;
};

// Whether any live component of `receiver` listens to `hook`, from `ears` while the live
// components stand.
inline bool hears(ContactEars& ears, const SceneObject& receiver, Component::ContactHook hook) {
    if (ears.seenAt != Component::liveChanges()) {
        ears.hooks = 0;
        for (const auto& c : receiver.components())
            if (c->isActiveAndEnabled()) ears.hooks = static_cast<std::uint16_t>(ears.hooks | c->contactHooksHeard());
        ears.seenAt = Component::liveChanges();
    }
    return ears.hooks & (1u << hook);
}

// Hands one phase of a contact to every live component of `receiver` that listens to it (see
// Component::listensTo): a resting contact is heard each step only by what overrides the hook,
// and an object with no such component is not walked at all. The hit is made by `makeHit` once,
// for the first listener. `stillThere` is asked before each call: a hook may disable or destroy a
// party, and the rest then hear nothing from it. The components are the ones the object had
// when the contact arrived: one a hook adds hears the next contact. Removals wait for the end of
// the frame, so the list does not shrink meanwhile.
template <class Other, class Hit, class MakeHit, class StillThere>
void deliverContact(SceneObject& receiver, ContactEars& ears, ContactPhase phase, bool trigger, Other& other,
                    MakeHit&& makeHit, const ContactHooks<Other, Hit>& hooks, StillThere&& stillThere) {
    const auto p = static_cast<std::size_t>(phase);
    const auto hook = static_cast<Component::ContactHook>(hooks.first + (trigger ? 0 : 3) + p);
    if (!hears(ears, receiver, hook)) return;
    std::optional<Hit> hit;
    bool heard = false;
    const std::size_t count = receiver.components().size();
    for (std::size_t i = 0; i < count && i < receiver.components().size(); ++i) {
        Component* k = receiver.components()[i].get();
        if (!k->listensTo(hook) || !k->isActiveAndEnabled() || !stillThere()) continue;
        if (trigger) {
            (k->*hooks.trigger[p])(other);
        } else {
            if (!hit) hit.emplace(makeHit());
            (k->*hooks.collision[p])(*hit);
        }
        heard = heard || k->listensTo(hook);
    }
    // The ones that seemed to listen left the hook as it is: work the ears out again next time.
    if (!heard) ears.seenAt = ~std::uint64_t(0);
}

}  // namespace engine

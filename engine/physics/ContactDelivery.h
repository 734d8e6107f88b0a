#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/object/Component.h"
#include "engine/object/SceneObject.h"
#include "engine/physics/ContactListeners.h"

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

// Which live components of `receiver` listen to `hook`, from `known` while the live components
// stand.
inline std::uint32_t listeners(ContactListeners& known, const SceneObject& receiver, Component::ContactHook hook) {
    if (known.seenAt != Component::liveChanges()) {
        for (auto& w : known.who) w = 0;
        const auto& list = receiver.components();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!list[i]->isActiveAndEnabled()) continue;
            const std::uint32_t bit = 1u << std::min<std::size_t>(i, 31);
            const std::uint16_t heard = list[i]->contactHooksHeard();
            for (int h = 0; h < ContactListeners::kHooks; ++h)
                if (heard & (1u << h)) known.who[h] |= bit;
        }
        known.seenAt = Component::liveChanges();
    }
    return known.who[hook];
}

// Hands one phase of a contact to every live component of `receiver` that listens to it (see
// Component::listensTo): a resting contact is heard each step only by what overrides the hook,
// and the others are not even looked at. The hit is made by `makeHit` once, for the first
// listener. `stillThere` is asked before each call: a hook may disable or destroy a party, and
// the rest then hear nothing from it. The components are the ones the object had when the
// contact arrived: one a hook adds hears the next contact. Removals wait for the end of the
// frame, so the list does not shrink meanwhile.
template <class Other, class Hit, class MakeHit, class StillThere>
void deliverContact(SceneObject& receiver, ContactListeners& known, ContactPhase phase, bool trigger, Other& other,
                    MakeHit&& makeHit, const ContactHooks<Other, Hit>& hooks, StillThere&& stillThere) {
    const auto p = static_cast<std::size_t>(phase);
    const auto hook = static_cast<Component::ContactHook>(hooks.first + (trigger ? 0 : 3) + p);
    const std::uint32_t who = listeners(known, receiver, hook);
    if (!who) return;
    std::optional<Hit> hit;
    bool stoppedListening = false;
    const std::size_t count = receiver.components().size();
    for (std::size_t i = 0; i < count && i < receiver.components().size(); ++i) {
        if (!(who & (1u << std::min<std::size_t>(i, 31)))) continue;
        Component* k = receiver.components()[i].get();
        if (!k->listensTo(hook) || !k->isActiveAndEnabled() || !stillThere()) continue;
        if (trigger) {
            (k->*hooks.trigger[p])(other);
        } else {
            if (!hit) hit.emplace(makeHit());
            (k->*hooks.collision[p])(*hit);
        }
        stoppedListening = stoppedListening || !k->listensTo(hook);
    }
    // One that seemed to listen left the hook as it is: work out who listens again next time.
    if (stoppedListening) known.seenAt = ~std::uint64_t(0);
}

}  // namespace engine

/*
 * Filters physics contacts by phase and by the other party's tag, then passes that party's object
 * to a callback list. The four handle() methods share matches() and differ in the contact type
 * they receive; the 3D trigger can also queue a second callback list on a delay. Registration at
 * the end describes the shared fields once on the base type, and the observers build on it.
 */
#include "game/events/ObservableColliders.h"

#include "engine/object/SceneObject.h"
#include "engine/physics2d/Physics2D.h"
#include "engine/physics3d/Collider.h"
#include "engine/physics3d/Physics.h"
#include "engine/runtime/Delay.h"

namespace game {

bool IObservableColliderWithTag::matches(ColliderType phase, const engine::SceneObject& other) const {
    // The phase is read afresh for each contact. An observer that started on Enter and is then set
    // to Exit keeps getting enter calls until it is enabled again, and they fail here.
    return phase == collidedType && other.tag() == tagToCheck;
}

void ObservableCollision::handle(ColliderType phase, const engine::Collision& c) {
    // The tag is read through the collider, so a contact without one is dropped before matches()
    // can run.
    if (!c.collider || !matches(phase, c.collider->object())) return;
    onEvent.invoke(c.gameObject);
}

void ObservableCollision2D::handle(ColliderType phase, const engine::Collision2D& c) {
    if (!c.collider || !matches(phase, c.collider->object())) return;
    onEvent.invoke(c.gameObject);
}

void ObservableTrigger::handle(ColliderType phase, engine::Collider& other) {
    if (!matches(phase, other.object())) return;
    onEvent.invoke(&other.object());
    // Each matching contact starts its own delay: observing Stay with a delay of 500 queues one
    // call per physics step, each due 500 milliseconds of game time after its contact.
    if (!WithDelayedResponse) return;
    // The list is copied so the call still happens when this observer is gone by then; the other
    // party is looked up when the delay ends, and a party destroyed in between is skipped.
    engine::Delay::after(millisecondsDelay, [delayed = onEventDelay, party = engine::Ref<engine::Collider>(&other)] {
        if (engine::Collider* c = party.get()) delayed.invoke(&c->object());
    });
}

void ObservableTrigger2D::handle(ColliderType phase, engine::Collider2D& other) {
    if (!matches(phase, other.object())) return;
    onEvent.invoke(&other.object());
}

void registerObserverTypes() {
    using Base = IObservableColliderWithTag;
    // The numbers repeat those of ColliderType, where Exit is 1 and Stay is 2, unlike the enter,
    // stay, exit order of listenTo().
    engine::reflectEnum<Base::ColliderType>("IObservableColliderWithTag.ColliderType",
                                            {{"Enter", 0}, {"Exit", 1}, {"Stay", 2}});
    engine::reflect<Base>("IObservableColliderWithTag")
        .base<engine::Component>()
        .field("tagToCheck", &Base::tagToCheck)
        .tooltip("Tag the other party must carry, compared exactly.")
        .field("collidedType", &Base::collidedType)
        .tooltip("Contact phase to react to: Enter, Exit or Stay (every physics step).")
        .field("onEvent", &Base::onEvent)
        .tooltip("Invoked with the other party's object.")
        .field("onEventDelay", &Base::onEventDelay)
        .tooltip("Invoked after the delay with the other party's object (delayed trigger observer only).");
    engine::reflect<ObservableCollision>("ObservableCollision").base<Base>();
    engine::reflect<ObservableCollision2D>("ObservableCollision2D").base<Base>();
    engine::reflect<ObservableTrigger>("ObservableTrigger")
        .base<Base>()
        .field("WithDelayedResponse", &ObservableTrigger::WithDelayedResponse)
        .tooltip("Also invoke onEventDelay after the delay.")
        .field("millisecondsDelay", &ObservableTrigger::millisecondsDelay).spacer().showIf("WithDelayedResponse")
        .unit("milliseconds of game time");
    engine::reflect<ObservableTrigger2D>("ObservableTrigger2D").base<Base>();
}

}  // namespace game

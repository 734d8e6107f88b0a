/*
 * Mirrors enabled 2D bodies and colliders into a Box2D world and turns its contacts into hook
 * calls. Enabling or disabling a component only queues its object, and the next fixed step
 * rebuilds one Box2D body from whatever is still registered on it. That step then pushes moved
 * transforms into Box2D, steps it, and writes awake dynamic bodies back to their objects. Last, it
 * compares the touching pairs with those of the step before to tell enter, stay and exit apart.
 * Hooks run at the very end, so they may disable components or destroy objects freely while the
 * Box2D lists are no longer being walked.
 */
#include "engine/physics2d/Physics2D.h"

#include "engine/physics/ContactDelivery.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/data/Reflection.h"
#include "engine/object/SceneObject.h"
#include "engine/runtime/Engine.h"

namespace engine {

namespace {
b2Vec2 b2(const Vec2& v) { return {v.x, v.y}; }
Vec2 vec(const b2Vec2& v) { return {v.x, v.y}; }
// World angle about z in radians, taken from where the object's x axis points in the x-y plane. A
// quarter turn gives right = (0, 1, 0) and atan2(1, 0), about 1.571. The result stays within -pi
// to pi, unlike a Box2D angle, which keeps growing with each turn.
float angleOf(const SceneObject& o) {
    const Vec3 right = o.rotation() * Vec3(1, 0, 0);
    return std::atan2(right.y, right.x);
}
Collider2D* colliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }
// Box2D wakes nothing when a static body moves or goes: what rests on it would stay in the air.
void wakeTouching(b2Body* b) {
    // The list also holds neighbours whose boxes merely overlap, so slightly more may wake than
    // truly touches.
    for (b2ContactEdge* e = b->GetContactList(); e; e = e->next) e->other->SetAwake(true);
}
// And none that it moves onto: the bodies whose boxes meet its own.
void wakeUnder(b2World& world, b2Body* b) {
    struct Wake : b2QueryCallback {
        b2Body* self;
        explicit Wake(b2Body* s) : self(s) {}
        bool ReportFixture(b2Fixture* f) override {
            if (f->GetBody() != self) f->GetBody()->SetAwake(true);
            // True tells Box2D to go on with the query; false would stop it at the first body
            // found.
            return true;
        }
    } wake(b);
    // The boxes are those of the body's present transform, so a move has to be applied before this
    // is called.
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
        for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) world.QueryAABB(&wake, f->GetAABB(i));
}
}  // namespace

// --- components -------------------------------------------------------------------------------

void Body2D::onEnabled() {
    // A velocity given through setVelocity, even before enabling, wins over the initial one.
    if (!velocitySet_) storedVelocity_ = initialVelocity;
    if (auto* w = PhysicsWorld2D::find()) w->add(*this);
}
void Body2D::onDisabled() {
    if (auto* w = PhysicsWorld2D::find()) w->remove(*this);
}
// Box2D holds the true value while the body is in the world; the stored one serves before and
// after.
Vec2 Body2D::velocity() const { return body_ ? vec(body_->GetLinearVelocity()) : storedVelocity_; }
void Body2D::setVelocity(const Vec2& v) {
    storedVelocity_ = v;
    velocitySet_ = true;
    if (body_ && !isKinematic) {
        body_->SetLinearVelocity(b2(v));
        body_->SetAwake(true);
    }
}
nlohmann::json Body2D::dumpState() const {
    const Vec2 v = velocity();
    return {{"velocity", nlohmann::json::array({v.x, v.y})}};
}

// Looks on the collider's own object only, not on its parents, and passes over bodies that are not
// registered. Null means the collider counts as static.
Body2D* Collider2D::attachedBody() const {
    if (!objectPtr()) return nullptr;
    for (auto& c : object().components())
        if (auto* b = dynamic_cast<Body2D*>(c.get()); b && b->registered_) return b;
    return nullptr;
}
void Collider2D::onEnabled() {
    if (auto* w = PhysicsWorld2D::find()) w->add(*this);
}
void Collider2D::onDisabled() {
    if (auto* w = PhysicsWorld2D::find()) w->remove(*this);
}

// --- world ------------------------------------------------------------------------------------

PhysicsWorld2D::PhysicsWorld2D() : world_(std::make_unique<b2World>(b2Vec2(0, -9.81f))) {}
PhysicsWorld2D::~PhysicsWorld2D() = default;

// Null when no engine exists, so components can be enabled and disabled without one.
PhysicsWorld2D* PhysicsWorld2D::find() {
    return Engine::exists() ? Engine::current().subsystem<PhysicsWorld2D>() : nullptr;
}

void PhysicsWorld2D::shutdown(Engine&) {
    contacts_.clear();
    dirty_.clear();
}

// Adding twice does nothing. The Box2D body appears only at the next fixed step, so several
// components enabled together cost one rebuild.
void PhysicsWorld2D::add(Component& c) {
    if (auto* b = dynamic_cast<Body2D*>(&c)) {
        if (b->registered_) return;
        b->registered_ = true;
    } else if (auto* k = dynamic_cast<Collider2D*>(&c)) {
        if (k->registered_) return;
        k->registered_ = true;
        // Every registration takes a new number, so a collider that is disabled and enabled again
        // forms new pairs and gets a fresh enter.
        k->order_ = nextOrder_++;
    }
    dirty_.emplace_back(c.objectPtr());
}

// Takes the whole Box2D body down at once, because its fixtures hold raw collider pointers, then
// queues the object so that its remaining components are built again.
void PhysicsWorld2D::remove(Component& c) {
    if (auto* b = dynamic_cast<Body2D*>(&c)) {
        if (!b->registered_) return;
        destroyEntry(c.object());
        b->registered_ = false;
    } else if (auto* k = dynamic_cast<Collider2D*>(&c)) {
        if (!k->registered_) return;
        destroyEntry(c.object());
        k->registered_ = false;
        // Pairs with this collider are forgotten, so no exit is sent for them. Pairs of other
        // colliders on the same object stay and can go on as stay after the rebuild.
        std::erase_if(contacts_, [&](const auto& kv) { return kv.second.a.get() == k || kv.second.b.get() == k; });
    }
    dirty_.emplace_back(c.objectPtr());
}

void PhysicsWorld2D::destroyEntry(SceneObject& o) {
    auto it = entries_.find(&o);
    if (it == entries_.end()) return;
    for (auto& comp : o.components())
        if (auto* b = dynamic_cast<Body2D*>(comp.get()); b && b->body_) {
            // Kept so that a rebuild in mid-flight can hand the speed to the new Box2D body.
            b->storedVelocity_ = vec(b->body_->GetLinearVelocity());
            b->body_ = nullptr;
        }
    // Has to come before DestroyBody, which takes the contact list walked here with it.
    wakeTouching(it->second.body);
    world_->DestroyBody(it->second.body);
    entries_.erase(it);
}

// All registered colliders of the object become fixtures of one Box2D body. Without a Body2D it is
// static; with nothing registered the object simply has no entry.
void PhysicsWorld2D::rebuild(SceneObject& o) {
    destroyEntry(o);
    Body2D* body = nullptr;
    std::vector<Collider2D*> cols;
    for (auto& comp : o.components()) {
        if (auto* b = dynamic_cast<Body2D*>(comp.get()); b && b->registered_) body = b;
        if (auto* c = dynamic_cast<Collider2D*>(comp.get()); c && c->registered_) cols.push_back(c);
    }
    if (!body && cols.empty()) return;
    b2BodyDef def;
    def.type = !body ? b2_staticBody : body->isKinematic ? b2_kinematicBody : b2_dynamicBody;
    const Vec3 pos = o.position();
    def.position = {pos.x, pos.y};
    def.angle = angleOf(o);
    def.gravityScale = body ? body->gravityScale : 1;
    def.linearDamping = body ? body->drag : 0;  // Box2D scales by 1 / (1 + step * damping), the drag rule
    def.bullet = body && !body->isKinematic;  // continuous detection against other moving bodies too
    b2Body* b = world_->CreateBody(&def);
    const Mat4 m = o.worldMatrix();
    // The lengths of the matrix's x and y columns are the world scale, parents included. They are
    // never negative, so mirroring is lost.
    const Vec2 scale(glm::length(Vec3(m[0])), glm::length(Vec3(m[1])));
    for (Collider2D* c : cols) {
        b2FixtureDef fd;
        b2PolygonShape box;
        b2CircleShape circle;
        const Vec2 at = c->offset * scale;
        if (c->shape == Collider2DShape::Box) {
            // Size (1, 2) at scale (2, 1) gives half edges (1, 1). The lower bound keeps a zero
            // size from making a degenerate polygon.
            const Vec2 half = glm::max(glm::abs(c->size) * scale * 0.5f, Vec2(1e-3f));
            box.SetAsBox(half.x, half.y, b2(at), 0);
            fd.shape = &box;
        } else {
            circle.m_p = b2(at);
            // A circle cannot become an ellipse, so the larger axis counts: radius 0.5 at scale
            // (2, 3) becomes 1.5.
            circle.m_radius = std::max(std::abs(c->radius) * std::max(scale.x, scale.y), 1e-3f);
            fd.shape = &circle;
        }
        fd.isSensor = c->isTrigger;
        fd.density = 1;
        fd.userData.pointer = reinterpret_cast<uintptr_t>(c);
        b->CreateFixture(&fd);
    }
    // With density 1 Box2D's mass is the shapes' area. Inertia is scaled by the same factor as
    // mass: a 2 by 1 box has mass 2, so a wanted mass of 6 triples both. The floor matters because
    // SetMassData turns a mass of zero into 1.
    if (body && !body->isKinematic) {
        b2MassData md;
        b->GetMassData(&md);
        const float mass = std::max(body->mass, 1e-4f);
        const float factor = md.mass > 0 ? mass / md.mass : 1;
        md.I *= factor;
        md.mass = mass;
        b->SetMassData(&md);
        b->SetLinearVelocity(b2(body->storedVelocity_));
    }
    if (body) body->body_ = b;
    entries_[&o] = Entry{Ref<SceneObject>(&o), b, pos, def.angle};
}

void PhysicsWorld2D::fixedStep(Engine&, double dt) {
    auto dirty = std::move(dirty_);
    dirty_.clear();
    std::vector<SceneObject*> done;
    // An object may be queued several times or be gone by now; each live one is rebuilt once.
    for (auto& r : dirty)
        if (SceneObject* o = r.get(); o && std::find(done.begin(), done.end(), o) == done.end()) {
            done.push_back(o);
            rebuild(*o);
        }
    for (auto it = entries_.begin(); it != entries_.end();) {
        SceneObject* o = it->second.object.get();
        if (!o) {  // cannot happen while components remove themselves; kept as a guard
            world_->DestroyBody(it->second.body);
            it = entries_.erase(it);
            continue;
        }
        const Vec3 pos = o->position();
        const float angle = angleOf(*o);
        // Exact comparison works because the last pose is always read from the object itself. A
        // difference means something other than this step moved it.
        if (pos != it->second.lastPos || angle != it->second.lastAngle) {
            // Neighbours at the old place are woken before the move, those at the new place after
            // it, once the boxes have been updated.
            wakeTouching(it->second.body);
            it->second.body->SetTransform({pos.x, pos.y}, angle);
            it->second.body->SetAwake(true);
            wakeUnder(*world_, it->second.body);
            it->second.lastPos = pos;
            it->second.lastAngle = angle;
        }
        ++it;
    }
    world_->Step(static_cast<float>(dt), 8, 3);
    ++steps_;
    for (auto& [key, e] : entries_) {
        b2Body* b = e.body;
        if (b->GetType() != b2_dynamicBody || !b->IsAwake()) continue;
        SceneObject* o = e.object.get();
        const Vec3 p = o->position();
        // Box2D knows no depth, so the object's own z is kept.
        o->setPosition(Vec3(b->GetPosition().x, b->GetPosition().y, p.z));
        o->setRotation(glm::angleAxis(b->GetAngle(), Vec3(0, 0, 1)));
        // Read back rather than copied from the body: a body angle of 3.5 comes back as about
        // -2.783, and storing 3.5 would look like a move at the next step.
        e.lastPos = o->position();
        e.lastAngle = angleOf(*o);
    }
    std::map<PairKey, Contact> now;
    for (b2Contact* c = world_->GetContactList(); c; c = c->GetNext()) {
        // Box2D lists a contact as soon as the boxes overlap; only real touching counts.
        if (!c->IsTouching()) continue;
        Collider2D* a = colliderOf(c->GetFixtureA());
        Collider2D* b = colliderOf(c->GetFixtureB());
        if (!a || !b) continue;
        Contact k;
        // The lower number is always a, so a pair keeps its key whichever way Box2D orders the
        // fixtures: 7 and 3 give {3, 7}. The normal is flipped along with it.
        const bool swap = b->order_ < a->order_;
        k.a = swap ? b : a;
        k.b = swap ? a : b;
        k.trigger = a->isTrigger || b->isTrigger;
        if (!k.trigger) {
            b2WorldManifold wm;
            c->GetWorldManifold(&wm);
            k.point = vec(wm.points[0]);
            k.normal = swap ? -vec(wm.normal) : vec(wm.normal);
        }
        now[{k.a->order_, k.b->order_}] = k;
    }
    deliver(now);
}

// Keys in both maps are stay, new ones enter, missing ones exit. From {1,2} and {1,3} to {1,3} and
// {1,4}: stay for {1,3}, enter for {1,4}, then exit for {1,2} with its last known point and
// normal.
void PhysicsWorld2D::deliver(const std::map<PairKey, Contact>& now) {
    using Phase = ContactPhase;
    std::vector<std::pair<Phase, Contact>> events;
    for (auto& [k, c] : now) events.emplace_back(contacts_.count(k) ? Phase::Stay : Phase::Enter, c);
    for (auto& [k, c] : contacts_)
        if (!now.count(k)) events.emplace_back(Phase::Exit, c);
    // Stored before any hook runs, so that a collider removed by a hook also drops its pairs from
    // the new set. The events are copies and are not disturbed by that.
    contacts_ = now;
    auto send = [](Collider2D& self, Collider2D& other, Phase phase, const Contact& c, bool selfIsA) {
        // An earlier hook may have disabled either side.
        if (!self.registered_ || !other.registered_) return;
        auto hit = [&] {
            Collision2D col;
            col.collider = &other;
            col.body = other.attachedBody();
            col.gameObject = &other.object();
            col.point = c.point;
            // The stored normal runs from a to b, and the receiver wants it pointing at itself:
            // for (0, 1), b gets (0, 1) and a gets (0, -1).
            col.normal = selfIsA ? -c.normal : c.normal;
            Body2D* mine = self.attachedBody();
            // Velocities are those after the step; a side without a body counts as standing still.
            col.relativeVelocity = (mine ? mine->velocity() : Vec2(0)) - (col.body ? col.body->velocity() : Vec2(0));
            return col;
        };
        static constexpr ContactHooks<Collider2D, Collision2D> hooks{
            {&Component::onTriggerEnter2D, &Component::onTriggerStay2D, &Component::onTriggerExit2D},
            {&Component::onCollisionEnter2D, &Component::onCollisionStay2D, &Component::onCollisionExit2D},
            Component::TriggerEnter2D};
        deliverContact(self.object(), self.listening_, phase, c.trigger, other, hit, hooks, [&] { return other.registered_; });
    };
    for (auto& [phase, c] : events) {
        Collider2D* a = c.a.get();
        Collider2D* b = c.b.get();
        if (a && b) send(*a, *b, phase, c, true);
        // Looked up again because a hook called for the first side may have destroyed either
        // party.
        a = c.a.get();
        b = c.b.get();
        if (a && b) send(*b, *a, phase, c, false);
    }
}

nlohmann::json PhysicsWorld2D::dump() const {
    return {{"steps", steps_}, {"bodies", entries_.size()}, {"contacts", contacts_.size()}};
}

void registerPhysics2DTypes() {
    reflectEnum<Collider2DShape>("Collider2DShape", {{"Box", 0}, {"Circle", 1}});
    // The field shown as velocity is the initial one, read when the body is enabled; changing it
    // later does not touch a moving body.
    reflect<Body2D>("Body2D")
        .base<Component>()
        .field("mass", &Body2D::mass).atLeast(0).unit("kilograms")
        .tooltip("Mass of the body; 0 counts as a very light body.")
        .field("isKinematic", &Body2D::isKinematic)
        .tooltip("Moved by its transform only.")
        .field("gravityScale", &Body2D::gravityScale)
        .tooltip("Multiplies the world's gravity for this body.")
        .field("drag", &Body2D::drag).atLeast(0).unit("per second")
        .tooltip("Velocity is scaled by 1 / (1 + drag x step) every physics step.")
        .field("velocity", &Body2D::initialVelocity).unit("world units per second")
        .tooltip("Velocity the body starts with.");
    reflect<Collider2D>("Collider2D")
        .base<Component>()
        .field("shape", &Collider2D::shape).tooltip("Box or Circle, in the object's x-y plane.")
        .field("offset", &Collider2D::offset).tooltip("Centre of the shape in the object's own space.")
        .field("size", &Collider2D::size).above(0).tooltip("Box edges in the object's own units.")
        .field("radius", &Collider2D::radius).above(0).tooltip("Circle radius in the object's own units.")
        .field("isTrigger", &Collider2D::isTrigger)
        .tooltip("A volume that reports what enters, stays and leaves, and pushes nothing.");
    Subsystems::add("physics2d", -40, [] { return std::make_unique<PhysicsWorld2D>(); });
}

}  // namespace engine

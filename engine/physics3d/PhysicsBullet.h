#pragma once
// What the parts of the 3D physics world share: conversions to and from Bullet, the pair rules as
// broad-phase groups, and the few constants they agree on. Private to engine/physics3d.
#include <btBulletDynamicsCommon.h>

#include "engine/object/SceneObject.h"
#include "engine/physics3d/Collider.h"
#include "engine/physics3d/PhysicsWorld.h"

namespace engine::physics3d {

inline btVector3 bt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion bt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat quat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

inline Vec3 worldScale(const SceneObject& o) {
    const Mat4 m = o.worldMatrix();
    return {glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))};
}

inline Collider* colliderOf(const btCollisionObject* o) { return o ? static_cast<Collider*>(o->getUserPointer()) : nullptr; }

// Solid contacts count from this distance on (Bullet keeps points a little apart as touching);
// triggers only on real overlap.
constexpr btScalar kSolidTouch = 0.01f;
constexpr int kAll = -1;

using Kind = PhysicsWorld::Kind;

// The pair rules by kind: solid contacts need a dynamic body on one side, trigger contacts a body
// of any kind on one side.
constexpr bool pairReports(Kind ka, bool triggerA, Kind kb, bool triggerB) {
    if (!triggerA && !triggerB) return ka == Kind::Dynamic || kb == Kind::Dynamic;
    return ka != Kind::Static || kb != Kind::Static;
}

// The broad phase's groups, one bit for each kind of party, solid or trigger; each mask holds the
// groups the pair rules let it meet, so that pairs that can never report (static with static, a
// solid kinematic with a solid static) never enter the broad phase's pair list.
constexpr int groupOf(Kind k, bool trigger) {
    const int index = k == Kind::Dynamic ? 0 : k == Kind::Kinematic ? 1 : 2;
    return 1 << (index * 2 + (trigger ? 1 : 0));
}
constexpr int maskOf(Kind k, bool trigger) {
    int mask = 0;
    for (Kind other : {Kind::Dynamic, Kind::Kinematic, Kind::Static})
        for (bool t : {false, true})
            if (pairReports(k, trigger, other, t)) mask |= groupOf(other, t);
    return mask;
}
// Queries go as a solid dynamic party, which every mask lets in.
constexpr int kQueryGroup = groupOf(Kind::Dynamic, false);
// Bullet objects of triggers carry this in their first user index (what the trigger groups say,
// read without reaching for the broad-phase proxy).
constexpr int kTriggerMark = 1;

// Wakes every sleeping body whose box meets `o`'s, grown a little: Bullet leaves a body asleep
// when what it rests on moves or goes. `gone`: objects still in the broad phase that count as
// removed already (see PhysicsWorld::flushLeaving).
inline void wakeAround(btBroadphaseInterface& broadphase, const btCollisionObject& o, int gone = -1) {
    const btBroadphaseProxy* h = o.getBroadphaseHandle();
    if (!h) return;
    struct Wake : btBroadphaseAabbCallback {
        const btCollisionObject* self = nullptr;
        int gone = -1;
        bool process(const btBroadphaseProxy* p) override {
            auto* other = static_cast<btCollisionObject*>(p->m_clientObject);
            if (other == self || other->isStaticOrKinematicObject() || other->isActive()) return true;
            if (const int at = other->getUserIndex3(); at >= 0 && at < gone) return true;
            other->activate(true);
            return true;
        }
    } wake;
    wake.self = &o;
    wake.gone = gone;
    const btVector3 grow(0.1f, 0.1f, 0.1f);
    broadphase.aabbTest(h->m_aabbMin - grow, h->m_aabbMax + grow, wake);
}

}  // namespace engine::physics3d

namespace engine {

// Keeps the world's list of the broad phase's pairs that hold a trigger.
class PhysicsWorld::TriggerPairs : public btOverlappingPairCallback {
public:
    explicit TriggerPairs(PhysicsWorld& world) : world_(world) {}
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1) override {
        auto* a = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(p1->m_clientObject);
        Collider* ca = physics3d::colliderOf(a);
        Collider* cb = physics3d::colliderOf(b);
        if (ca && cb && (ca->isTrigger || cb->isTrigger)) world_.triggerPairs_.push_back({a, b});
        return nullptr;
    }
    void* removeOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1, btDispatcher*) override {
        const auto* a = p0->m_clientObject;
        const auto* b = p1->m_clientObject;
        auto& list = world_.triggerPairs_;
        for (std::size_t i = 0; i < list.size(); ++i)
            if ((list[i].a == a && list[i].b == b) || (list[i].a == b && list[i].b == a)) {
                list[i] = list.back();
                list.pop_back();
                break;
            }
        return nullptr;
    }
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* p, btDispatcher*) override {
        const auto* o = p->m_clientObject;
        std::erase_if(world_.triggerPairs_, [&](const TriggerPair& t) { return t.a == o || t.b == o; });
    }

private:
    PhysicsWorld& world_;
};
// The pull's first walk: each awake dynamic body's pose as the step left it.
struct PhysicsWorld::Awake {
    btTransform pose;
    std::size_t index;
};
}  // namespace engine

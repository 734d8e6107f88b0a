#pragma once
#include "engine/data/Reflection.h"
#include "engine/object/Component.h"
#include "engine/time/Routine.h"
#include "engine/vars/SharedVariable.h"

namespace game {

// Aims along its aim point's forward axis while `aiming` reads true, storing where the ray lands
// (or, when it hits nothing, a point far along it) as the bullets' destination, and fires one
// bullet per Shoot while any is left.
class Gun : public engine::Component {
public:
    // How far along an aim that hits nothing a shot flies: well past the longest level.
    static constexpr float kMissDistance = 200;

    engine::Ref<engine::SharedInt> amountOfBullets;
    engine::Ref<engine::SharedBool> aiming;
    engine::Ref<engine::SceneObject> aim;
    engine::Ref<engine::SceneObject> bullet;
    engine::Ref<engine::SharedVector3> BulletDestination;

    void Shoot();

protected:
    void onUpdate() override { FindEnemies(); }

private:
    void FindEnemies();
    bool wired(const char* what);
    bool warned_ = false;
};

// Flies straight to the destination that was current when it appeared, then switches itself off
// 0.1 s after arriving.
class Bullet : public engine::Component {
public:
    engine::Ref<engine::SharedFloat> bulletSpeed;
    engine::Ref<engine::SharedVector3> BulletDestination;
    float impulse = 150;  // newton-seconds it knocks what it hits with
    // Invoked once, when it comes to its mark on what is no enemy (a wall, the floor, a prop); a
    // bullet into the open sky hits nothing and says nothing.
    engine::CallbackList<> onMissed;

    static constexpr float kOnItsMark = 0.05f;  // world units from the destination
    const engine::Vec3& destination() const { return destinationAux; }
    // Something lies on the rest of its path (or it rests on its mark, not yet off): it may still hit.
    bool canStillHit() const;

protected:
    void onEnabled() override;
    void onUpdate() override { BulletMove(); }

private:
    void BulletMove();
    engine::Routine Dismiss();
    engine::Vec3 destinationAux{0};
    bool arrived_ = false;
};

// A move-towards step: at most `maxDelta` closer to `target`, never past it.
engine::Vec3 moveTowards(const engine::Vec3& current, const engine::Vec3& target, float maxDelta);

void registerShootingTypes();

}  // namespace game

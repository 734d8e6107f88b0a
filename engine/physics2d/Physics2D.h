#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/object/Component.h"
#include "engine/physics/ContactListeners.h"
#include "engine/runtime/Subsystem.h"

class b2World;
class b2Body;

namespace engine {

class Body2D;
class Collider2D;
class PhysicsWorld2D;

// A 2D rigid body in the x-y plane of its object; turning is about z.
class Body2D : public Component {
public:
    float mass = 1;  // kilograms; 0 counts as a very light body
    bool isKinematic = false;
    float gravityScale = 1;
    float drag = 0;  // per second
    Vec2 initialVelocity{0};

    Vec2 velocity() const;
    void setVelocity(const Vec2& v);
    nlohmann::json dumpState() const override;

protected:
    void onEnabled() override;
    void onDisabled() override;

private:
    friend class PhysicsWorld2D;
    friend class Collider2D;
    b2Body* body_ = nullptr;  // the world's, while this body is in it
    Vec2 storedVelocity_{0};
    bool velocitySet_ = false;
    bool registered_ = false;
};

enum class Collider2DShape { Box, Circle };

class Collider2D : public Component {
public:
    Collider2DShape shape = Collider2DShape::Box;
    Vec2 offset{0};
    Vec2 size{1};
    float radius = 0.5f;
    bool isTrigger = false;

    Body2D* attachedBody() const;

protected:
    void onEnabled() override;
    void onDisabled() override;

private:
    friend class PhysicsWorld2D;
    bool registered_ = false;
    ContactListeners listening_;
    std::uint64_t order_ = 0;
};

// A solid 2D contact as one party sees it.
struct Collision2D {
    Collider2D* collider = nullptr;  // the other collider
    Body2D* body = nullptr;
    SceneObject* gameObject = nullptr;
    Vec2 point{0};
    Vec2 normal{0, 1};  // towards the receiver
    Vec2 relativeVelocity{0};
};

// The 2D physics world on Box2D, stepped at the fixed step after the 3D one, with the same three
// contact phases. Box2D makes contacts only where one side is a dynamic body, triggers included.
class PhysicsWorld2D : public Subsystem {
public:
    PhysicsWorld2D();
    ~PhysicsWorld2D() override;
    std::string name() const override { return "physics2d"; }
    void fixedStep(Engine&, double dt) override;
    void shutdown(Engine&) override;
    nlohmann::json dump() const override;
    static PhysicsWorld2D* find();

    void add(Component& c);
    void remove(Component& c);

private:
    struct Contact {
        Ref<Collider2D> a, b;
        bool trigger = false;
        Vec2 point{0}, normal{0, 1};  // normal from a towards b
    };
    using PairKey = std::pair<std::uint64_t, std::uint64_t>;
    struct Entry {
        Ref<SceneObject> object;
        b2Body* body = nullptr;
        Vec3 lastPos{0};
        float lastAngle = 0;
    };
    void rebuild(SceneObject& o);
    void destroyEntry(SceneObject& o);
    void deliver(const std::map<PairKey, Contact>& now);

    std::unique_ptr<b2World> world_;
    std::map<const SceneObject*, Entry> entries_;
    std::vector<Ref<SceneObject>> dirty_;
    std::map<PairKey, Contact> contacts_;
    std::uint64_t nextOrder_ = 1;
    std::uint64_t steps_ = 0;
};

void registerPhysics2DTypes();

}  // namespace engine

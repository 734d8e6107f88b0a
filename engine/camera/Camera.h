#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/object/Component.h"
#include "engine/runtime/Subsystem.h"

namespace engine {

// A place the main camera can take: its object's pose and a field of view. The enabled one with
// the highest priority is live; among equals, the one enabled last, so that switching on a second
// camera of the same priority cuts to it.
class VirtualCamera : public Component {
public:
    int Priority = 10;
    float fieldOfView = 60;  // vertical, degrees

    void SetPriority(int priority) { Priority = priority; }
    std::uint64_t enabledOrder() const { return enabledOrder_; }

    nlohmann::json dumpState() const override;

protected:
    void onEnabled() override;
    void onDisabled() override;

private:
    std::uint64_t enabledOrder_ = 0;
};

// The camera the scene is seen through. Each frame, after everything else has moved, it takes
// the live virtual camera's world pose and field of view; with none live it stays where it is.
class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees

    VirtualCamera* following() const { return following_.get(); }
    void follow(VirtualCamera* v);
    // The shake offset the last frame added to the pose, in world units.
    const Vec3& shakeOffset() const { return shakeOffset_; }
    void setShakeOffset(const Vec3& offset);

    nlohmann::json dumpState() const override;

protected:
    void onEnabled() override;
    void onDisabled() override;

private:
    Ref<VirtualCamera> following_;
    Vec3 shakeOffset_{0};
};

// A camera shake: the main camera's pose is offset across its view, never the objects in the
// scene. The offset is a sum of two sines per axis whose frequencies and phases come from `seed`,
// scaled by `amplitude` (world units) and dying away as exp(-decay t) in real time, so a slowed
// moment shakes as long as any other and the same seed always shakes the same way.
struct Shake {
    float amplitude = 0.2f;  // world units at the start
    float decay = 6;         // per second of real time
    float frequency = 18;    // hertz, around which the seed spreads the sines
    std::uint32_t seed = 1;
    double startedAt = 0;    // unscaled time
    // Offset along the camera's right (x) and up (y) axes, `t` seconds of real time in.
    Vec2 at(double t) const;
    bool over(double t) const;
};

// Shakes the camera, from callback lists (a blast's response) or code.
class CameraShake : public Component {
public:
    float amplitude = 0.2f;
    float decay = 6;
    float frequency = 18;
    int seed = 1;

    void Shake();
};

class CameraSubsystem : public Subsystem {
public:
    std::string name() const override { return "camera"; }
    // After routines and delayed calls: the pose the frame ends with.
    void lateUpdate(Engine&) override;
    VirtualCamera* live() const;

    void add(VirtualCamera* v);
    void remove(VirtualCamera* v);
    void add(Camera* c);
    void remove(Camera* c);
    std::uint64_t nextOrder() { return ++order_; }
    void shake(Shake s);
    // The summed offset of the running shakes, along the camera's right and up axes.
    Vec2 shakeOffset(double now) const;
    std::size_t shakes() const { return shakes_.size(); }
    nlohmann::json dump() const override;

private:
    std::vector<Shake> shakes_;
    std::vector<Ref<VirtualCamera>> virtuals_;
    std::vector<Ref<Camera>> cameras_;
    std::uint64_t order_ = 0;
};

void registerCameraTypes();

}  // namespace engine

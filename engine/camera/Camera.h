#pragma once
#include <cstdint>
#include <string>
#include <vector>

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

    nlohmann::json dumpState() const override;

protected:
    void onEnabled() override;
    void onDisabled() override;

private:
    Ref<VirtualCamera> following_;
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

private:
    std::vector<Ref<VirtualCamera>> virtuals_;
    std::vector<Ref<Camera>> cameras_;
    std::uint64_t order_ = 0;
};

void registerCameraTypes();

}  // namespace engine

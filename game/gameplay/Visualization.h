#pragma once
#include "engine/camera/Camera.h"
#include "engine/data/Reflection.h"
#include "engine/object/Component.h"
#include "engine/vars/SharedVariable.h"

namespace game {

// Looking around by dragging: while `playing` reads true, this object's virtual camera has
// priority exactly 1 and the primary pointer is held, horizontal movement turns the object about
// y (xRotate, the yaw) and vertical movement tilts it about x (yRotate, the pitch), each within
// its limits. A frame applies the angles the previous frame computed, so the view trails the
// pointer by one frame.
class Visualization : public engine::Component {
public:
    // The view turns by the drag alone, whatever the frame rate: a drag turns axis units x
    // RotationSensitivity x this degrees, so the sensitivity keeps the scale of a turning speed
    // (degrees per second per axis unit) at 60 fps.
    static constexpr float kReferenceFrameTime = 1.0f / 60;

    engine::Ref<engine::SharedFloat> RotationSensitivity;  // degrees per 60 axis units of pointer movement
    engine::Ref<engine::SharedFloat> minAngleX;            // yaw limits, degrees
    engine::Ref<engine::SharedFloat> maxAngleX;
    engine::Ref<engine::SharedFloat> minAngleY;            // pitch limits, degrees
    engine::Ref<engine::SharedFloat> maxAngleY;
    engine::Ref<engine::SharedBool> playing;
    float defaultRotationY = 0;  // starting pitch, degrees
    float defaultRotationX = 0;  // starting yaw, degrees

    float xRotateValue() const { return xRotate; }
    float yRotateValue() const { return yRotate; }

    nlohmann::json dumpState() const override;

protected:
    void onStart() override;
    void onUpdate() override { TurnCamera(); }

private:
    void TurnCamera();
    static float clamp(float value, float min, float max);

    engine::Ref<engine::VirtualCamera> thisCamera;
    float xRotate = 0;
    float yRotate = 0;
    bool warned_ = false;
};

void registerVisualizationTypes();

}  // namespace game

#pragma once
#include <string>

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

// Frames the play on the overview: the camera keeps its height and angle and slides along the
// level (its z) so that the nearest enemy left (tag `enemyTag`, active) is no more than
// `frontDistance` ahead of it, never back behind where it started. As the front is cleared the view
// moves on to the next enemies, so the one to shoot stays large on screen; with none left it stays. It takes its place at
// once on its first frame and eases there afterwards, at most `followSpeed` units per second.
class OverviewFraming : public engine::Component {
public:
    std::string enemyTag = "enemy";
    float frontDistance = 35;  // world units along z
    float followSpeed = 12;    // world units per second
    float easing = 2.5f;       // per second: the share of the way left covered in a second, about

    // Where the camera wants to be along z for the enemies now in the scene (where it is when none).
    float wantedZ() const;

    nlohmann::json dumpState() const override { return {{"z", z_}, {"wanted", wanted_}}; }

protected:
    void onStart() override;
    void onUpdate() override;

private:
    float startZ_ = 0;
    float z_ = 0;
    float wanted_ = 0;
    bool placed_ = false;
};

void registerVisualizationTypes();

}  // namespace game

#include "game/gameplay/Visualization.h"

#include "engine/core/Math.h"
#include "engine/input/Input.h"
#include "engine/object/SceneObject.h"
#include "engine/runtime/Time.h"
#include "game/app/AppLogs.h"

namespace game {

void Visualization::onStart() {
    thisCamera = object().getComponent<engine::VirtualCamera>();
    xRotate = defaultRotationX;
    yRotate = defaultRotationY;
}

float Visualization::clamp(float value, float min, float max) {
    // Not std::clamp: a pair with the minimum above the maximum must still give an answer
    // (everything not below the minimum becomes the maximum).
    if (value < min) return min;
    if (value > max) return max;
    return value;
}

void Visualization::TurnCamera() {
    engine::SharedFloat* sensitivity = RotationSensitivity.get();
    engine::SharedFloat *minX = minAngleX.get(), *maxX = maxAngleX.get(), *minY = minAngleY.get(),
                        *maxY = maxAngleY.get();
    engine::SharedBool* isPlaying = playing.get();
    engine::VirtualCamera* camera = thisCamera.get();
    if (!sensitivity || !minX || !maxX || !minY || !maxY || !isPlaying || !camera) {
        // A half-wired camera should not stop the level; say once what is missing.
        if (!warned_)
            AppLogs::Warning("Visualization " + object().path() +
                                 ": needs its six shared variables and a VirtualCamera on the same object; not turning",
                             true);
        warned_ = true;
        return;
    }
    if (!isPlaying->Value() || camera->Priority != 1 || !engine::Input::GetMouseButton(0)) return;

    object().setRotation(engine::eulerToQuat({yRotate, xRotate, 0}));
    // A stopped clock holds the view as it holds everything else in the level.
    if (engine::Time::timeScale() <= 0) return;
    const float step = sensitivity->Value() * kReferenceFrameTime;
    xRotate = clamp(xRotate + engine::Input::GetAxis("Mouse X") * step, minX->Value(), maxX->Value());
    yRotate = clamp(yRotate - engine::Input::GetAxis("Mouse Y") * step, minY->Value(), maxY->Value());
}

nlohmann::json Visualization::dumpState() const { return {{"xRotate", xRotate}, {"yRotate", yRotate}}; }

void registerVisualizationTypes() {
    engine::reflect<Visualization>("Visualization")
        .base<engine::Component>()
        .field("RotationSensitivity", &Visualization::RotationSensitivity).unit("degrees per 60 axis units")
        .tooltip("How far a drag turns the view, whatever the frame rate: a drag of 60 axis units (600 px) turns "
                 "this many degrees; the scale of a degrees-per-second speed at 60 fps.")
        .field("minAngleX", &Visualization::minAngleX).unit("degrees").tooltip("Lowest yaw (about y).")
        .field("maxAngleX", &Visualization::maxAngleX).unit("degrees").tooltip("Highest yaw (about y).")
        .field("minAngleY", &Visualization::minAngleY).unit("degrees").tooltip("Lowest pitch (about x).")
        .field("maxAngleY", &Visualization::maxAngleY).unit("degrees").tooltip("Highest pitch (about x).")
        .field("playing", &Visualization::playing).tooltip("Looking around is allowed only while this reads true.")
        .field("defaultRotationY", &Visualization::defaultRotationY).unit("degrees").tooltip("Starting pitch.")
        .field("defaultRotationX", &Visualization::defaultRotationX).unit("degrees").tooltip("Starting yaw.");
}

}  // namespace game

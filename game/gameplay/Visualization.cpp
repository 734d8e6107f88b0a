/*
 * Drives two kinds of camera object: one turned by dragging, one that slides along z after the
 * nearest enemy. The dragged one keeps yaw and pitch as its own state, writes them to the object
 * while the drag conditions hold, then works out the next angles from the pointer axes. The
 * sliding one computes a wanted z from the active tagged enemies each frame and eases its own z
 * towards it. The registration function at the end exposes the fields of both to the reflection
 * system, with units and lower limits.
 */
#include "game/gameplay/Visualization.h"

#include <algorithm>

#include "engine/core/Math.h"
#include "engine/input/Input.h"
#include "engine/object/SceneObject.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Time.h"
#include "game/app/AppLogs.h"

namespace game {

// The object's own rotation in the scene is not read: the first frame that passes the drag
// conditions sets it to these default angles, which are not held to the limits until a drag frame
// clamps them.
void Visualization::onStart() {
    thisCamera = object().getComponent<engine::VirtualCamera>();
    xRotate = defaultRotationX;
    yRotate = defaultRotationY;
}

float Visualization::clamp(float value, float min, float max) {
    // Not std::clamp: a pair with the minimum above the maximum must still give an answer
    // (everything not below the minimum becomes the maximum).
    if (value < min) return min;
    // With a minimum of 10 and a maximum of 0, a value of 5 gives 10 and a value of 12 gives 0.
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

    // The pitch goes in the x slot and the yaw in the y slot, so yRotate comes first although its
    // name suggests otherwise.
    object().setRotation(engine::eulerToQuat({yRotate, xRotate, 0}));
    // A stopped clock holds the view as it holds everything else in the level.
    if (engine::Time::timeScale() <= 0) return;
    // The axes already report movement per frame, so a fixed time is used; multiplying by the real
    // frame time would make the same drag turn less at high frame rates. A sensitivity of 120
    // gives a step of 2 degrees per axis unit.
    const float step = sensitivity->Value() * kReferenceFrameTime;
    xRotate = clamp(xRotate + engine::Input::GetAxis("Mouse X") * step, minX->Value(), maxX->Value());
    // The axis is subtracted, so a positive vertical movement lowers the pitch.
    yRotate = clamp(yRotate - engine::Input::GetAxis("Mouse Y") * step, minY->Value(), maxY->Value());
}

void OverviewFraming::onStart() { startZ_ = z_ = wanted_ = object().position().z; }

// Nearest means the smallest z, since the level is built towards growing z. With the default
// distance of 35 and a start at 0, a front enemy at 80 gives 45, while one at 20 would give -15
// and is held at 0.
float OverviewFraming::wantedZ() const {
    bool any = false;
    float front = 0;
    engine::Engine::current().forEachObject([&](engine::SceneObject& o) {
        if (!o.activeInHierarchy() || !o.compareTag(enemyTag)) return;
        const float z = o.position().z;
        if (!any || z < front) front = z;
        any = true;
    });
    // With every enemy down the view holds where the last one was cleared.
    return any ? std::max(startZ_, front - frontDistance) : z_;
}

void OverviewFraming::onUpdate() {
    wanted_ = wantedZ();
    const float dt = static_cast<float>(engine::Time::deltaTime());
    // The first frame jumps straight to the wanted place, even with the clock stopped, so the
    // level does not open with a long slide.
    if (!placed_) {
        z_ = wanted_;
        placed_ = true;
    } else if (dt > 0) {
        // Capping the share at 1 stops a long frame from overshooting: with an easing of 2.5, that
        // is any frame over 0.4 s. At 0.02 s and 10 units to go the step is 0.5, which the speed
        // limit of 12 then cuts to 0.24.
        const float step = (wanted_ - z_) * std::min(1.0f, easing * dt);
        // std::clamp needs its lower bound no higher than its upper one, so followSpeed must not
        // be negative.
        const float most = followSpeed * dt;
        z_ += std::clamp(step, -most, most);
    }
    // Only z is replaced; x and y are read afresh, so changes made to them elsewhere survive.
    engine::Vec3 p = object().position();
    if (p.z == z_) return;
    p.z = z_;
    object().setPosition(p);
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
    engine::reflect<OverviewFraming>("OverviewFraming")
        .base<engine::Component>()
        .field("enemyTag", &OverviewFraming::enemyTag).tooltip("Tag of the objects whose nearest one the view keeps close.")
        .field("frontDistance", &OverviewFraming::frontDistance).unit("world units").above(0)
        .tooltip("How far ahead of the camera, along z, the nearest enemy may stand before the camera moves on.")
        .field("followSpeed", &OverviewFraming::followSpeed).unit("world units per second").above(0)
        .tooltip("The fastest the camera slides along the level.")
        .field("easing", &OverviewFraming::easing).unit("per second").above(0)
        .tooltip("How quickly the camera closes the distance to its place: about this share of it in a second.");
}

}  // namespace game

#pragma once
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Subscription.h"
#include "engine/object/Object.h"
#include "engine/runtime/Subsystem.h"
#include "engine/ui/Pointer.h"

namespace engine {

class SceneObject;
class UiRect;

// The UI's part of the frame: pointer events from the input path are hit-tested against the UI
// rectangles and handed to the handlers of the hit object; after the frame's updates, content-size
// fitters run and texts whose properties changed or whose rectangle resized are laid out again.
class UiSubsystem : public Subsystem {
public:
    std::string name() const override { return "ui"; }
    void boot(Engine& engine) override;
    void lateUpdate(Engine& engine) override;
    void shutdown(Engine& engine) override;
    nlohmann::json dump() const override;

    // The top-most hittable rectangle's object at `screen` (pixels, origin lower left), or null.
    // Hittable: active, with an enabled raycast-target graphic under the point, or with no such
    // graphic but an enabled pointer handler.
    static SceneObject* hitTest(Vec2 screen);
    // Every hittable object under `screen`, top-most first.
    static std::vector<SceneObject*> hitAll(Vec2 screen);
    // One pointer event through hit testing and delivery, as the input path hands it over.
    void handle(const struct PointerEvent& e);

    // Content-size fitters, then text layout, over the loaded scenes.
    static void layoutPass();

private:
    Subscription listener_;
    Ref<SceneObject> press_;   // the object that took the press
    Ref<SceneObject> click_;   // the click handler under the press
    Vec2 pressPosition_{0, 0};
    long long downs_ = 0, ups_ = 0, clicks_ = 0, cancels_ = 0;
};

// Runs a pass of edit mode over a tree outside play: every EditModeUpdate component of an active
// object, parents before children, then the fitters and the text layout of the tree.
void runEditModePass(SceneObject& root);

}  // namespace engine

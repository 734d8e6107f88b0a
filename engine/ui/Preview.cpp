/*
 * Describes the UI rectangles of an object tree as JSON, one entry for each object that has a
 * UiRect. A template can be loaded and laid out with the playing flag off first, and its
 * rectangles are then read by the same walk.
 */
#include "engine/ui/Preview.h"

#include "engine/core/Application.h"
#include "engine/data/Reflection.h"
#include "engine/runtime/Engine.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSubsystem.h"

namespace engine {
namespace {
Json vec(Vec2 v) { return Json::array({v.x, v.y}); }

void describeOne(const SceneObject& o, Json& out) {
    if (const UiRect* rt = o.getComponent<UiRect>()) {
        const Rect screen = rt->screenRect();
        // Null says that nothing drives the rectangle. A mark whose driver reference yields no
        // object still gives an entry, with "by" null and the driven properties listed.
        Json driven = nullptr;
        if (const UiRect::DrivenMark* mark = rt->driven()) {
            const Object* by = mark->driver.get();
            driven = {{"by", by ? Json(describeTarget(by)) : Json(nullptr)},
                      {"properties", drivenPropertyNames(mark->properties)}};
        }
        out.push_back({{"path", o.path()},
                       {"activeSelf", o.activeSelf()},
                       {"anchorMin", vec(rt->anchorMin)},
                       {"anchorMax", vec(rt->anchorMax)},
                       {"pivot", vec(rt->pivot)},
                       {"anchoredPosition", vec(rt->anchoredPosition())},
                       {"sizeDelta", vec(rt->sizeDelta())},
                       {"size", vec(rt->size())},
                       {"screenRect", {screen.min.x, screen.min.y, screen.width(), screen.height()}},
                       {"driven", driven}});
    }
}
}  // namespace

Json describeRects(const SceneObject& root) {
    Json out = Json::array();
    walkTree(root, [&out](const SceneObject& o) { describeOne(o, out); });
    return out;
}

Json previewTemplate(Engine& engine, const std::string& templatePath, int passes) {
    auto& app = Application::settings();
    const bool wasPlaying = app.isPlaying;
    app.isPlaying = false;
    // Puts the flag back on each way out, an exception from the load or a pass included. The
    // returned JSON is built before the destructor runs, so the description is still made with the
    // flag off.
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{app.isPlaying, wasPlaying};
    SceneObject* root = engine.assets().loadTemplate(templatePath);
    // With zero passes the rectangles are described as loaded.
    for (int i = 0; i < passes; ++i) runEditModePass(*root);
    return {{"template", templatePath},
            {"screen", {app.screenWidth, app.screenHeight}},
            {"rects", describeRects(*root)}};
}

}  // namespace engine

#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace engine {

class Engine;
class SceneObject;

// Every UI rectangle of a tree, depth first: path, own active flag, anchors, pivot, anchored
// position, size delta, size, rectangle on screen, and the driven-property marks (which layout
// drives which values; null where none does).
nlohmann::json describeRects(const SceneObject& root);

// Lays a template out in edit mode, as a designer sees it outside play: the layouts and text
// effects run their edit-mode passes (`passes` of them, so that a fitter's new size reaches the
// layout around it), and the result is described as above.
nlohmann::json previewTemplate(Engine& engine, const std::string& templatePath, int passes = 2);

}  // namespace engine

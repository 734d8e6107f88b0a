#pragma once
#include <string>
#include <vector>

#include "engine/core/Application.h"

namespace engine {

// The project file of a content folder, "Project.json": the scenes in build order (the first is
// loaded at start), the quality levels and the flags that a platform build would fix.
struct ProjectSettings {
    std::string productName = "Satchel";
    std::vector<std::string> scenes;
    std::vector<std::string> qualityLevels{"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
    int qualityLevel = 3;
    bool developmentBuild = true;

    // Reads <contentDir>/Project.json; a missing file or a bad value throws Error naming it.
    static ProjectSettings read(const std::string& contentDir);
    void applyTo(ApplicationSettings& app) const;
};

}  // namespace engine

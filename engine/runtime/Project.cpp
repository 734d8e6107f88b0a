/*
 * Turns the project JSON of a content folder into checked settings and copies part of them into
 * the application's own. Reading starts from the struct's defaults, so a key left out keeps its
 * default, while an unknown key is an error. Errors carry the file and a pointer to the offending
 * value.
 */
#include "engine/runtime/Project.h"

#include "engine/data/AssetDatabase.h"
#include "engine/data/JsonText.h"
#include "engine/data/Reflection.h"

namespace engine {

ProjectSettings ProjectSettings::read(const std::string& contentDir) {
    AssetDatabase db(contentDir);
    const std::string file = db.displayFile("Project");
    const Json j = db.readJson("Project");
    LoadContext c;
    c.file = file;
    if (!j.is_object()) c.fail("", "expected an object");
    ProjectSettings s;
    for (auto& [key, value] : j.items()) {
        const std::string p = "/" + pointerToken(key);
        if (key == "productName") Codec<std::string>::read(s.productName, value, c, p);
        else if (key == "scenes") Codec<std::vector<std::string>>::read(s.scenes, value, c, p);
        else if (key == "qualityLevels") Codec<std::vector<std::string>>::read(s.qualityLevels, value, c, p);
        else if (key == "qualityLevel") Codec<int>::read(s.qualityLevel, value, c, p);
        else if (key == "developmentBuild") Codec<bool>::read(s.developmentBuild, value, c, p);
        else c.fail(p, "unknown key \"" + key + "\"");
    }
    if (s.scenes.empty()) c.fail("/scenes", "the project lists no scene to start with");
    // Checked after the loop, because the level and the list it indexes may come in either order
    // in the file. With the six default levels, 0 to 5 pass and 6 fails.
    if (s.qualityLevel < 0 || s.qualityLevel >= static_cast<int>(s.qualityLevels.size()))
        c.fail("/qualityLevel", "no quality level " + std::to_string(s.qualityLevel));
    return s;
}

// The scene list is not handed over here.
void ProjectSettings::applyTo(ApplicationSettings& app) const {
    app.productName = productName;
    app.qualityLevels = qualityLevels;
    app.qualityLevel = qualityLevel;
    app.developmentBuild = developmentBuild;
}

}  // namespace engine

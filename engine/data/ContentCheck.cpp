#include "engine/data/ContentCheck.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/Error.h"
#include "engine/data/AssetDatabase.h"
#include "engine/runtime/Project.h"

namespace engine {

namespace fs = std::filesystem;

ContentCheck ContentCheck::run(const std::string& contentDir) {
    ContentCheck out;
    std::error_code ec;
    if (!fs::is_directory(contentDir, ec)) {
        out.errors.push_back(contentDir + ": not a content folder");
        return out;
    }
    std::vector<std::string> paths;
    for (auto& e : fs::recursive_directory_iterator(contentDir, ec))
        if (e.is_regular_file() && e.path().extension() == ".json") {
            std::string rel = fs::relative(e.path(), contentDir).replace_extension().generic_string();
            paths.push_back(rel);
        }
    std::sort(paths.begin(), paths.end());

    for (const std::string& path : paths) {
        ++out.files;
        // A database of its own per file: an error half-way through one file leaves nothing
        // behind that the next file could trip over or lean on.
        AssetDatabase db(contentDir);
        try {
            if (path == "Project") {
                (void)ProjectSettings::read(contentDir);
                continue;
            }
            const nlohmann::json j = db.readJson(path);
            if (path.rfind("Scenes/", 0) == 0) (void)db.loadSceneObjects(path.substr(7));
            else if (j.is_object() && j.contains("type")) (void)db.load(path);
            else (void)db.loadTemplate(path);
        } catch (const Error& e) {
            out.errors.push_back(e.what());
        } catch (const std::exception& e) {
            // Not expected from the loaders, which report in Error; still a finding, not a crash.
            out.errors.push_back(db.displayFile(path) + ": " + e.what());
        }
    }
    return out;
}

}  // namespace engine

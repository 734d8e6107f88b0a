#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace game {

// Brings material and texture file names to the project's rule: "M_" or "T_" and the name in
// PascalCase, each asset renamed together with its ".meta" sidecar. An editor command.
class FixNameOfFiles {
public:
    // <content folder>/GameAssets, and its Materials folder.
    static std::string _path(const std::string& contentDir = "content");
    static std::string _materialPath(const std::string& contentDir = "content");

    // The command on the game's own folder.
    static void FixNameOfFilesMenu(const std::string& contentDir = "content");

    struct Move {
        std::filesystem::path from, to;
    };
    struct Plan {
        std::vector<std::vector<Move>> groups;  // a file and its sidecar, moved together
        std::vector<std::string> refusals;      // every reason the run cannot be made
    };
    // Every rename the command would make on a GameAssets-like folder (both passes on its Materials
    // folder), and every reason one would fail: a clash with an existing file or with another
    // rename, an entry that resolves outside the folder. A missing folder throws engine::Error.
    static Plan plan(const std::string& root);
    // All or nothing: with any refusal nothing is renamed and the refusals are returned (and logged);
    // otherwise every group is renamed, a file with its sidecar, and the result is empty.
    static std::vector<std::string> run(const std::string& root);

    static std::string _toPascalCase(const std::string& original);
};

}  // namespace game

#pragma once
#include <string>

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
    // The command on any GameAssets-like folder: both passes on its Materials folder.
    static void run(const std::string& root);

    static void _fixStartWith(const std::string& startPath, const std::string& typeOfFile, const std::string& startWith);
    // Renames inside `startPath` only. A clash throws engine::Error and leaves earlier renames done;
    // an entry that resolves outside the folder is refused, reported, and the rest go on.
    static void _apply(const std::string& startPath, const std::string& typeOfFile, const std::string& startWith);
    static std::string _toPascalCase(const std::string& original);
};

}  // namespace game

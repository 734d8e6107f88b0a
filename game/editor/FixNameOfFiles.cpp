#include "game/editor/FixNameOfFiles.h"

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/core/Error.h"
#include "game/app/AppLogs.h"
#include "game/editor/Pcre.h"

namespace game {

namespace fs = std::filesystem;

namespace {
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
// Whether `p` (made canonical) lies inside the canonical folder `root`.
bool inside(const fs::path& root, const fs::path& p) {
    auto r = root.begin();
    auto q = p.begin();
    for (; r != root.end(); ++r, ++q)
        if (q == p.end() || *r != *q) return false;
    return true;
}
}  // namespace

std::string FixNameOfFiles::_path(const std::string& contentDir) { return contentDir + "/GameAssets"; }
std::string FixNameOfFiles::_materialPath(const std::string& contentDir) { return _path(contentDir) + "/Materials"; }

void FixNameOfFiles::FixNameOfFilesMenu(const std::string& contentDir) { run(_path(contentDir)); }

void FixNameOfFiles::run(const std::string& root) {
    const std::string materials = root + "/Materials";
    std::error_code ec;
    const fs::path realRoot = fs::canonical(root, ec);
    if (ec) throw engine::Error(root, "", "cannot read the folder: " + ec.message());
    const fs::path realMaterials = fs::canonical(materials, ec);
    if (ec) throw engine::Error(materials, "", "cannot read the folder: " + ec.message());
    if (!inside(realRoot, realMaterials))
        throw engine::Error(materials, "", "resolves to " + realMaterials.string() + ", outside " + realRoot.string());
    _fixStartWith(materials, "mat", "M");
    _fixStartWith(materials, "png", "T");
}

void FixNameOfFiles::_fixStartWith(const std::string& startPath, const std::string& typeOfFile, const std::string& startWith) {
    const std::string prefix = startWith + "_";
    const std::string extension = "." + typeOfFile;
    _apply(startPath, extension, prefix);
    _apply(startPath, extension + ".meta", prefix);
}

void FixNameOfFiles::_apply(const std::string& startPath, const std::string& typeOfFile, const std::string& startWith) {
    std::error_code ec;
    const fs::path root = fs::canonical(startPath, ec);
    if (ec || !fs::is_directory(root)) throw engine::Error(startPath, "", "cannot list the folder: " + (ec ? ec.message() : "not a folder"));
    std::vector<fs::path> files;
    // Directory links are not followed, so the walk itself never leaves the folder.
    for (fs::recursive_directory_iterator it(startPath, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (endsWith(p.filename().string(), typeOfFile) && !it->is_directory()) files.push_back(p);
    }
    if (ec) throw engine::Error(startPath, "", "cannot list the folder: " + ec.message());
    std::sort(files.begin(), files.end());

    for (const fs::path& file : files) {
        const std::string oldName = file.filename().string();
        std::string base = oldName;
        for (auto at = base.find(typeOfFile); at != std::string::npos; at = base.find(typeOfFile)) base.erase(at, typeOfFile.size());
        if (base.rfind(startWith, 0) == 0) continue;
        const std::string newName = startWith + _toPascalCase(base) + typeOfFile;

        std::error_code rc;
        const fs::path real = fs::canonical(file, rc);
        if (rc || !inside(root, real)) {
            AppLogs::Error("Refusing to rename " + file.string() + ": it resolves to " +
                               (rc ? "nothing (" + rc.message() + ")" : real.string()) + ", outside " + root.string(),
                           true);
            continue;
        }
        const fs::path target = file.parent_path() / newName;
        AppLogs::Info("Renaming " + oldName + " to " + newName, true);
        // RENAME_NOREPLACE: an existing file of the new name is never overwritten, not even by a
        // file that appears between a check and the move.
        if (renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
            const int err = errno;
            throw engine::Error(file.string(), "",
                                err == EEXIST ? "cannot rename to " + newName + ": a file of that name already exists"
                                              : "cannot rename to " + newName + ": " + std::strerror(err));
        }
    }
}

std::string FixNameOfFiles::_toPascalCase(const std::string& original) {
    static const Pcre splitAfterWhitespace("(?<=\\s)");
    static const Pcre notWordChar("[^_a-zA-Z0-9]");
    static const Pcre startsWithLowerCaseChar("^[a-z]");
    static const Pcre firstCharFollowedByUpperCasesOnly("(?<=[A-Z])[A-Z0-9]+$");
    static const Pcre lowerCaseNextToNumber("(?<=[0-9])[a-z]");
    static const Pcre upperCaseInside("(?<=[A-Z])[A-Z]+?((?=[A-Z][a-z])|(?=[0-9]))");
    std::string out;
    for (const std::string& piece : splitAfterWhitespace.split(original)) {
        std::string word = notWordChar.replaceAll(piece, [](const std::string&) { return std::string(); });
        if (word.empty()) continue;
        word = startsWithLowerCaseChar.replaceAll(word, upper);
        word = firstCharFollowedByUpperCasesOnly.replaceAll(word, lower);
        word = lowerCaseNextToNumber.replaceAll(word, upper);
        word = upperCaseInside.replaceAll(word, lower);
        out += word;
    }
    return out;
}

}  // namespace game

/*
 * Gives .mat files the prefix M_ and .png files T_, puts the rest of the name in PascalCase and
 * carries a file's .meta sidecar along. plan only reads the disk: it walks the Materials folder,
 * names the files through ruledName and _toPascalCase, and collects groups of moves and reasons to
 * refuse. run makes the moves only when there is no refusal. A rename that still fails undoes its
 * own group and ends the run.
 */
#include "game/editor/FixNameOfFiles.h"

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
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
    // The length test comes first because the subtraction would wrap for a name shorter than the
    // tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
// Whether `p` (made canonical) lies inside the canonical folder `root`.
bool inside(const fs::path& root, const fs::path& p) {
    // Compares whole path components, so /a/Materials2 is not inside /a/Materials although the
    // string begins the same; the root counts as inside itself.
    auto r = root.begin();
    auto q = p.begin();
    for (; r != root.end(); ++r, ++q)
        if (q == p.end() || *r != *q) return false;
    return true;
}
}  // namespace

std::string FixNameOfFiles::_path(const std::string& contentDir) { return contentDir + "/GameAssets"; }
std::string FixNameOfFiles::_materialPath(const std::string& contentDir) { return _path(contentDir) + "/Materials"; }

// Passes the GameAssets folder because plan appends /Materials itself. The result can be dropped,
// since run has logged the same messages.
void FixNameOfFiles::FixNameOfFilesMenu(const std::string& contentDir) { (void)run(_path(contentDir)); }

namespace {

// Every file under `dir` whose name ends in `tail` (links not followed), sorted.
std::vector<fs::path> filesEndingIn(const fs::path& dir, const std::string& tail) {
    std::vector<fs::path> files;
    std::error_code ec;
    // Directory links are not followed, so the walk itself never leaves the folder.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        std::error_code kind;
        if (endsWith(p.filename().string(), tail) && !it->is_directory(kind)) files.push_back(p);
    }
    // A failed step ends the loop with ec set; throwing here keeps a partial list from being taken
    // for the whole folder.
    if (ec) throw engine::Error(dir.string(), "", "cannot list the folder: " + ec.message());
    std::sort(files.begin(), files.end());
    return files;
}

// The rule's name for `name`, which ends in `tail`: every `tail` taken out, PascalCase, the prefix
// in front; empty when the name already starts with the prefix.
std::string ruledName(const std::string& name, const std::string& tail, const std::string& prefix) {
    std::string base = name;
    // Searching again from the start also catches a tail that an erase has just joined together:
    // x.m.matat.mat becomes x.mat.mat, then x.mat, then x.
    for (auto at = base.find(tail); at != std::string::npos; at = base.find(tail)) base.erase(at, tail.size());
    if (base.rfind(prefix, 0) == 0) return {};
    return prefix + FixNameOfFiles::_toPascalCase(base) + tail;
}

}  // namespace

FixNameOfFiles::Plan FixNameOfFiles::plan(const std::string& root) {
    std::error_code ec;
    if (!fs::is_directory(root, ec))
        throw engine::Error(root, "", "no such folder: rename-assets renames the files under its Materials/ folder "
                                      "(name another folder with --root)");
    const std::string materials = root + "/Materials";
    const fs::path realRoot = fs::canonical(root, ec);
    if (ec) throw engine::Error(root, "", "cannot read the folder: " + ec.message());
    const fs::path realMaterials = fs::canonical(materials, ec);
    if (ec) throw engine::Error(materials, "", "cannot read the folder: " + ec.message());
    // Both paths are resolved by now, so a Materials link that leads out of the root is caught
    // before any file is listed.
    if (!inside(realRoot, realMaterials))
        throw engine::Error(materials, "", "resolves to " + realMaterials.string() + ", outside " + realRoot.string());

    Plan out;
    std::map<fs::path, fs::path> claimed;  // target -> the file that would take it
    // Returns true, after noting why, when a file must stay as it is. A link passes if its target
    // lies under Materials; a dangling one is refused.
    auto refuseOutside = [&](const fs::path& file) {
        std::error_code rc;
        const fs::path real = fs::canonical(file, rc);
        if (!rc && inside(realMaterials, real)) return false;
        out.refusals.push_back("Refusing to rename " + file.string() + ": it resolves to " +
                               (rc ? "nothing (" + rc.message() + ")" : real.string()) + ", outside " +
                               realMaterials.string());
        return true;
    };
    auto claim = [&](const fs::path& from, const fs::path& to) {
        std::error_code xc;
        // symlink_status looks at the link itself, so even a dangling link holding the new name
        // counts as taken. The map catches two sources for one name: "a b.mat" and "A b.mat" both
        // lead to M_AB.mat, and the second is refused.
        if (fs::exists(fs::symlink_status(to, xc)))
            out.refusals.push_back("cannot rename " + from.string() + " to " + to.filename().string() +
                                   ": a file of that name already exists");
        else if (auto [it, fresh] = claimed.emplace(to, from); !fresh)
            out.refusals.push_back("cannot rename both " + it->second.string() + " and " + from.string() + " to " +
                                   to.filename().string());
    };
    for (const auto& [extension, prefix] : {std::pair<std::string, std::string>{".mat", "M_"}, {".png", "T_"}}) {
        const std::string sidecarTail = extension + ".meta";
        // Starts with every sidecar and loses those whose file turns up below, so the ones left
        // after the file loop stand alone.
        std::set<fs::path> sidecars;
        for (const fs::path& f : filesEndingIn(realMaterials, sidecarTail)) sidecars.insert(f);
        for (const fs::path& file : filesEndingIn(realMaterials, extension)) {
            const std::string newName = ruledName(file.filename().string(), extension, prefix);
            fs::path sidecar = file;
            sidecar += ".meta";
            const bool withSidecar = sidecars.erase(sidecar) > 0;
            if (newName.empty()) continue;
            std::vector<Move> group{{file, file.parent_path() / newName}};
            if (withSidecar) group.push_back({sidecar, file.parent_path() / (newName + ".meta")});
            bool refused = false;
            // The |= does not short-circuit, so file and sidecar are both checked and each can
            // leave its own message.
            for (const Move& m : group) refused |= refuseOutside(m.from);
            if (refused) continue;
            for (const Move& m : group) claim(m.from, m.to);
            out.groups.push_back(std::move(group));
        }
        // Sidecars whose asset is gone follow the same rule on their own.
        for (const fs::path& sidecar : sidecars) {
            // The longer tail keeps both extensions: old.mat.meta becomes M_Old.mat.meta.
            const std::string newName = ruledName(sidecar.filename().string(), sidecarTail, prefix);
            if (newName.empty() || refuseOutside(sidecar)) continue;
            const Move m{sidecar, sidecar.parent_path() / newName};
            claim(m.from, m.to);
            out.groups.push_back({m});
        }
    }
    return out;
}

// Returns an empty list on success, the plan's refusals when no move was tried, or the one message
// of the rename that failed.
std::vector<std::string> FixNameOfFiles::run(const std::string& root) {
    Plan p = plan(root);
    if (!p.refusals.empty()) {
        for (const std::string& r : p.refusals) AppLogs::Error(r, true);
        AppLogs::Error("Nothing was renamed: " + std::to_string(p.refusals.size()) +
                           (p.refusals.size() == 1 ? " rename" : " renames") + " would fail",
                       true);
        return p.refusals;
    }
    for (const std::vector<Move>& group : p.groups) {
        for (std::size_t i = 0; i < group.size(); ++i) {
            const Move& m = group[i];
            // RENAME_NOREPLACE: an existing file of the new name is never overwritten, not even by a
            // file that appears between the plan and the move.
            if (renameat2(AT_FDCWD, m.from.c_str(), AT_FDCWD, m.to.c_str(), RENAME_NOREPLACE) == 0) {
                AppLogs::Info("Renaming " + m.from.filename().string() + " to " + m.to.filename().string(), true);
                continue;
            }
            // Saved before the undo calls, which may overwrite errno. The undo starts at i - 1, as
            // move i never took place.
            const int err = errno;
            // A file and its sidecar move together: put back what of the group has moved.
            for (std::size_t k = i; k-- > 0;)
                (void)renameat2(AT_FDCWD, group[k].to.c_str(), AT_FDCWD, group[k].from.c_str(), RENAME_NOREPLACE);
            const std::string why = "cannot rename " + m.from.string() + " to " + m.to.filename().string() + ": " +
                                    (err == EEXIST ? "a file of that name already exists" : std::strerror(err));
            // A later run passes over the groups already done, because ruledName returns empty for
            // a name that has its prefix.
            AppLogs::Error(why + "; the renames before it stay done, the rest were not made", true);
            return {why};
        }
    }
    return {};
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
        // The split leaves whitespace at the end of a piece, and this strips it. An underscore
        // stays and starts no new word: old_wall gives Old_wall.
        std::string word = notWordChar.replaceAll(piece, [](const std::string&) { return std::string(); });
        if (word.empty()) continue;
        word = startsWithLowerCaseChar.replaceAll(word, upper);
        // Lowers a run of capitals and digits that reaches the word's end, except its first
        // capital: GPU2 becomes Gpu2.
        word = firstCharFollowedByUpperCasesOnly.replaceAll(word, lower);
        // Must follow the step above: GLB3d becomes GLB3D here, and lowering the closing run after
        // that would give Glb3d.
        word = lowerCaseNextToNumber.replaceAll(word, upper);
        // Lowers capitals between the first one and a capitalised word or a digit: HDRSky becomes
        // HdrSky, GLB3D becomes Glb3D.
        word = upperCaseInside.replaceAll(word, lower);
        out += word;
    }
    return out;
}

}  // namespace game

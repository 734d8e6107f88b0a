#include "engine/runtime/ContentCheck.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <set>

#include "engine/core/Error.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/JsonText.h"
#include "engine/runtime/Project.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// A JSON pointer's tokens, unescaped.
std::vector<std::string> tokens(const std::string& pointer) {
    std::vector<std::string> out;
    std::size_t at = 1;
    while (at <= pointer.size()) {
        const std::size_t next = std::min(pointer.find('/', at), pointer.size());
        std::string t = pointer.substr(at, next - at);
        for (std::size_t k = 0; (k = t.find('~', k)) != std::string::npos; ++k)
            t.replace(k, 2, k + 1 < t.size() && t[k + 1] == '1' ? "/" : "~");
        out.push_back(std::move(t));
        at = next + 1;
    }
    return out;
}

std::string joined(const std::vector<std::string>& parts, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += "/" + pointerToken(parts[i]);
    return out;
}

// A list index written in a pointer; nullopt for anything else (a key, a number past size_t).
std::optional<std::size_t> indexOf(const std::string& s) {
    std::size_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Deeper documents are checked once only: taking a fault out means copying the document.
std::size_t depthOf(const nlohmann::json& doc, std::size_t stopAt) {
    std::vector<std::pair<const nlohmann::json*, std::size_t>> stack{{&doc, 1}};
    std::size_t deepest = 0;
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, depth);
        if (deepest > stopAt) return deepest;
        if (node->is_structured())
            for (const auto& child : *node) stack.emplace_back(&child, depth + 1);
    }
    return deepest;
}

// A document with faults taken out one by one; pointers of the faults found later are given back
// in the file's own numbering, as if nothing had been taken out.
class Mender {
public:
    explicit Mender(nlohmann::json doc) : doc_(std::move(doc)) {}
    const nlohmann::json& doc() const { return doc_; }

    // Takes out the value a fault points at (a key of its object, an entry of its list); false when
    // there is nothing to take out, which ends the search.
    bool takeOut(const std::string& pointer) {
        const auto parts = tokens(pointer);
        if (parts.empty()) return false;
        nlohmann::json* parent = &doc_;
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            if (parent->is_object() && parent->contains(parts[i])) parent = &(*parent)[parts[i]];
            else if (const auto at = indexOf(parts[i]); parent->is_array() && at && *at < parent->size())
                parent = &(*parent)[*at];
            else return false;
        }
        const std::string& last = parts.back();
        if (parent->is_object() && parent->contains(last)) {
            parent->erase(last);
            return true;
        }
        if (const auto at = indexOf(last); parent->is_array() && at && *at < parent->size()) {
            const std::size_t index = *at;
            parent->erase(index);
            removed_.push_back({joined(parts, parts.size() - 1), index});
            return true;
        }
        return false;
    }

    // `pointer` of the mended document as a pointer of the file.
    std::string original(const std::string& pointer) const {
        auto parts = tokens(pointer);
        for (auto it = removed_.rbegin(); it != removed_.rend(); ++it) {
            const auto list = tokens(it->list);
            if (parts.size() <= list.size() || !std::equal(list.begin(), list.end(), parts.begin())) continue;
            std::string& index = parts[list.size()];
            if (const auto at = indexOf(index); at && *at >= it->index) index = std::to_string(*at + 1);
        }
        return joined(parts, parts.size());
    }

private:
    struct Removed {
        std::string list;
        std::size_t index;
    };
    nlohmann::json doc_;
    std::vector<Removed> removed_;
};

// Loads one file the way the game does, from `doc` when given.
void loadOne(AssetDatabase& db, const std::string& contentDir, const std::string& path, const nlohmann::json* doc) {
    if (path == "Project") {
        (void)ProjectSettings::read(contentDir);
        return;
    }
    if (doc) db.overrideJson(path, *doc);
    const nlohmann::json j = doc ? *doc : db.readJson(path);
    if (path.rfind("Scenes/", 0) == 0) (void)db.loadSceneObjects(path.substr(7));
    else if (j.is_object() && j.contains("type")) (void)db.load(path);
    else (void)db.loadTemplate(path);
}

}  // namespace

ContentCheck ContentCheck::run(const std::string& contentDir) {
    ContentCheck out;
    std::error_code ec;
    if (!fs::is_directory(contentDir, ec)) {
        out.errors.push_back(contentDir + ": not a content folder (" + (fs::exists(contentDir, ec) ? "not a folder" : "no such folder") + ")");
        return out;
    }
    std::vector<std::string> paths;
    for (auto& e : fs::recursive_directory_iterator(contentDir, ec))
        if (e.is_regular_file() && e.path().extension() == ".json") {
            std::string rel = fs::relative(e.path(), contentDir).replace_extension().generic_string();
            paths.push_back(rel);
        }
    std::sort(paths.begin(), paths.end());
    // The game cannot start without its project file, whatever else the folder holds.
    if (!std::binary_search(paths.begin(), paths.end(), std::string("Project"))) {
        try {
            (void)ProjectSettings::read(contentDir);
        } catch (const Error& e) {
            out.errors.push_back(e.what());
        }
    }

    std::set<std::string> reported;
    auto report = [&](const std::string& message) {
        if (reported.insert(message).second) out.errors.push_back(message);
    };
    constexpr int kMaxFaultsPerFile = 64;
    constexpr std::size_t kMaxMendDepth = 256;
    for (const std::string& path : paths) {
        ++out.files;
        std::optional<Mender> mender;
        std::set<std::string> seen;
        std::vector<std::string> takenOut;
        for (int round = 0; round < kMaxFaultsPerFile; ++round) {
            // A database of its own per load: an error half-way through one file leaves nothing
            // behind that the next load could trip over or lean on.
            AssetDatabase db(contentDir);
            db.buildTemplatesWhenRead(true);
            const std::string file = db.displayFile(path);
            try {
                loadOne(db, contentDir, path, mender ? &mender->doc() : nullptr);
                break;
            } catch (const Error& e) {
                if (!e.file().empty() && e.file() != file) {
                    // Another file's fault, met through a reference: that file's own report says
                    // what is wrong with it; this one only says that it leans on it.
                    report(e.what());
                    report(file + ": refers to a file that failed (" + e.file() + ")");
                    break;
                }
                const bool pointer = !e.place().empty() && e.place()[0] == '/';
                const std::string place = pointer && mender ? mender->original(e.place()) : e.place();
                // A fault around a value taken out ("no intensity", "needs at least one point") is
                // the taking out, not the designer's: it is passed over, and taken out in turn.
                const bool consequence = std::any_of(takenOut.begin(), takenOut.end(), [&](const std::string& t) {
                    return pointer && (t == place || t.rfind(place + "/", 0) == 0);
                });
                if (!consequence) report(Error(e.file(), place, e.bare()).what());
                // Every fault of the file in one run: take this one out and load it again. A value
                // already taken out is taken out with what holds it (a component without its type).
                if (!pointer || path == "Project" || (!consequence && !seen.insert(place).second)) break;
                if (!mender) {
                    try {
                        nlohmann::json doc = db.readJson(path);
                        if (depthOf(doc, kMaxMendDepth) > kMaxMendDepth) break;
                        mender.emplace(std::move(doc));
                    } catch (const Error&) {
                        break;
                    }
                }
                std::string target = e.place();
                bool took = false;
                while (!target.empty() && !took) {
                    const std::string original = mender->original(target);
                    took = mender->takeOut(target);
                    if (took) takenOut.push_back(original);
                    else target = target.substr(0, target.rfind('/'));
                }
                if (!took) break;
            } catch (const std::exception& e) {
                // Not expected from the loaders, which report in Error; still a finding, not a crash.
                report(file + ": " + e.what());
                break;
            }
        }
    }
    return out;
}

}  // namespace engine

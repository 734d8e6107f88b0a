#include "game/editor/Validator.h"

#include <algorithm>
#include <fstream>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include <pugixml.hpp>

#include "engine/audio/Synth.h"
#include "engine/audio/Wav.h"
#include "engine/core/Error.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/ContentCheck.h"
#include "engine/data/JsonText.h"
#include "engine/data/Reflection.h"
#include "engine/haptics/HapticClip.h"
#include "game/feedback/AudioClipScriptable.h"
#include "game/feedback/PlayVibration.h"

namespace game {

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> filesWith(const std::string& dir, const std::string& extension) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == extension) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

std::string shown(const std::string& contentDir, const fs::path& p) {
    return (fs::path(contentDir) / fs::relative(p, contentDir)).generic_string();
}

// Asset paths of a given type name, read from the files' "type" without loading them.
std::vector<std::string> assetsOfType(engine::AssetDatabase& db, const std::string& contentDir, const std::string& type) {
    std::vector<std::string> out;
    for (const fs::path& p : filesWith(contentDir, ".json")) {
        const std::string path = fs::relative(p, contentDir).replace_extension().generic_string();
        try {
            const auto j = db.readJson(path);
            if (j.is_object() && j.value("type", "") == type) out.push_back(path);
        } catch (const engine::Error&) {
            // Reported by the load pass.
        }
    }
    return out;
}

// The clip names PlayVibration asks for, with the moment and platform that needs each.
const std::vector<std::pair<std::string, std::string>>& wantedHapticClips() {
    static const std::vector<std::pair<std::string, std::string>> names = {
        {"Body1", "PickItem"},        {"Kick1", "PickItem"},           {"Button2", "PickItem2"},
        {"Wood1", "PickItem3"},       {"Beep2", "PickItem3"},          {"Boost1", "BoostOfSpeed"},
        {"Hover2", "BoostOfSpeed"},   {"FootstepGrass1", "TouchTheGround"}, {"CombatPunch1", "TouchTheGround"},
        {"PistolFire1", "Shot"},      {"Keyboard2", "Shot"},           {"CameraShutter1", "SomethingWrong"}};
    return names;
}

std::size_t lineOf(const std::string& file, std::ptrdiff_t offset) {
    std::ifstream in(file, std::ios::binary);
    std::size_t line = 1;
    char c;
    for (std::ptrdiff_t i = 0; i < offset && in.get(c); ++i)
        if (c == '\n') ++line;
    return line;
}

void checkTranslations(const std::string& contentDir, ValidationReport& report) {
    const std::string dir = contentDir + "/Localization";
    if (!fs::is_directory(dir)) return;
    struct Language {
        std::string file;
        int id = -1;
        std::set<std::string> keys;
    };
    std::vector<Language> languages;
    for (const fs::path& p : filesWith(dir, ".xml")) {
        ++report.files;
        const std::string file = shown(contentDir, p);
        pugi::xml_document doc;
        const pugi::xml_parse_result parsed = doc.load_file(p.c_str());
        if (!parsed) {
            report.problems.push_back(file + ": line " + std::to_string(lineOf(p.string(), parsed.offset)) + ": " +
                                      parsed.description());
            continue;
        }
        pugi::xml_node root = doc.document_element();
        if (std::string(root.name()) != "Language") {
            report.problems.push_back(file + ": /" + root.name() + ": the root element must be \"Language\"");
            continue;
        }
        Language lang;
        lang.file = file;
        const std::string id = root.attribute("ID").value();
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) {
            report.problems.push_back(file + ": /Language/@ID: expected the language's number, got \"" + id + "\"");
            continue;
        }
        lang.id = std::stoi(id);
        int index = 0;
        for (pugi::xml_node entry : root.children()) {
            if (entry.type() != pugi::node_element) continue;
            ++index;
            const std::string place = "/Language/" + std::string(entry.name()) + "[" + std::to_string(index) + "]";
            const pugi::xml_attribute key = entry.attribute("key");
            if (!key || std::string(key.value()).empty()) {
                report.problems.push_back(file + ": " + place + ": an entry without a \"key\"");
                continue;
            }
            if (!lang.keys.insert(key.value()).second)
                report.problems.push_back(file + ": " + place + ": the key \"" + key.value() + "\" appears twice");
        }
        languages.push_back(std::move(lang));
    }
    std::map<int, std::string> ids;
    for (auto& l : languages)
        if (auto [it, fresh] = ids.emplace(l.id, l.file); !fresh)
            report.problems.push_back(l.file + ": /Language/@ID: language " + std::to_string(l.id) + " is also " + it->second);
    // Every key any shipped language has must be in all of them: English is no more the reference
    // than the others, and a key missing anywhere shows its fallback to some player.
    std::set<std::string> all;
    for (auto& l : languages) all.insert(l.keys.begin(), l.keys.end());
    for (auto& l : languages)
        for (const std::string& k : all)
            if (!l.keys.count(k)) report.problems.push_back(l.file + ": /Language: the key \"" + k + "\" is missing");

    // And every key a localized text of the content asks for must be in every language; a key only
    // the templates know shows "Undefined" to every player.
    if (languages.empty()) return;
    for (const fs::path& p : filesWith(contentDir, ".json")) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        nlohmann::json doc;
        try {
            doc = engine::parseJsonText(text.str(), p.string());
        } catch (const engine::Error&) {
            continue;  // the loading pass reports what is wrong with it
        }
        std::vector<std::pair<const nlohmann::json*, std::string>> stack{{&doc, ""}};
        while (!stack.empty()) {
            auto [node, pointer] = stack.back();
            stack.pop_back();
            if (node->is_object() && node->value("type", "") == "LocalizedText" && node->contains("fields")) {
                const auto& fields = (*node)["fields"];
                const bool withLocale = !fields.contains("WithLocale") || fields["WithLocale"] != false;
                if (withLocale && fields.contains("localeKey") && fields["localeKey"].is_string()) {
                    const std::string key = fields["localeKey"];
                    for (auto& l : languages)
                        if (!key.empty() && key != "null" && !l.keys.count(key))
                            report.problems.push_back(shown(contentDir, p) + ": " + pointer + "/fields/localeKey: the key \"" +
                                                      key + "\" is not in " + l.file);
                }
            }
            if (node->is_object())
                for (auto it = node->begin(); it != node->end(); ++it)
                    stack.emplace_back(&*it, pointer + "/" + engine::pointerToken(it.key()));
            else if (node->is_array())
                for (std::size_t i = 0; i < node->size(); ++i)
                    stack.emplace_back(&(*node)[i], pointer + "/" + std::to_string(i));
        }
    }
}

}  // namespace

ValidationReport validateContent(const std::string& contentDir) {
    ValidationReport report;
    const engine::ContentCheck loaded = engine::ContentCheck::run(contentDir);
    report.files = loaded.files;
    report.problems = loaded.errors;
    if (!fs::is_directory(contentDir)) return report;
    std::set<std::string> failedFiles;
    for (auto& e : loaded.errors)
        if (const auto at = e.find(".json:"); at != std::string::npos) failedFiles.insert(e.substr(0, at + 5));

    for (const fs::path& p : filesWith(contentDir, ".wav")) {
        ++report.files;
        try {
            (void)engine::readWav(p.string());
        } catch (const engine::Error& e) {
            report.problems.push_back(shown(contentDir, p) + ": " + e.bare());
        }
    }
    for (const fs::path& p : filesWith(contentDir, ".synth")) {
        ++report.files;
        try {
            (void)engine::readSynthRecipes(p.string());
        } catch (const engine::Error& e) {
            report.problems.push_back(shown(contentDir, p) + ": " + (e.place().empty() ? "" : e.place() + ": ") + e.bare());
        }
    }

    engine::AssetDatabase db(contentDir);
    auto load = [&](const std::string& path) -> engine::Asset* {
        if (failedFiles.count(db.displayFile(path))) return nullptr;
        try {
            return db.load(path);
        } catch (const engine::Error&) {
            return nullptr;  // reported by the load pass
        }
    };
    for (const std::string& path : assetsOfType(db, contentDir, "AudioClipScriptable")) {
        auto* sound = dynamic_cast<AudioClipScriptable*>(load(path));
        if (!sound) continue;
        if (!sound->clip) report.problems.push_back(db.displayFile(path) + ": /fields/clip: a sound description without a clip plays nothing");
        if (sound->volume < 0 || sound->volume > 1)
            report.problems.push_back(db.displayFile(path) + ": /fields/volume: out of range: volume runs from 0 to 1");
    }
    for (const std::string& path : assetsOfType(db, contentDir, "PlayVibration")) {
        auto* vibration = dynamic_cast<PlayVibration*>(load(path));
        if (!vibration) continue;
        std::set<std::string> have;
        for (auto& c : vibration->hapticClips)
            if (auto* clip = c.get()) have.insert(clip->name());
        for (auto& [name, moment] : wantedHapticClips())
            if (!have.count(name))
                report.problems.push_back(db.displayFile(path) + ": /fields/hapticClips: no clip named \"" + name +
                                          "\" (" + moment + " plays it; without it the preset plays after a warning)");
    }
    checkTranslations(contentDir, report);
    return report;
}

std::string inspectAsset(const std::string& contentDir, const std::string& path) {
    engine::AssetDatabase db(contentDir);
    engine::Asset* asset = db.load(path);
    const engine::TypeInfo* type = engine::TypeRegistry::find(typeid(*asset));
    std::ostringstream out;
    out << path << " (" << asset->typeName() << ")\n";
    if (!type) return out.str();
    const engine::Json values = engine::writeFields(*asset, *type);
    auto truthy = [&](const std::string& key) {
        if (!values.contains(key)) return false;
        const auto& v = values[key];
        if (v.is_boolean()) return v.get<bool>();
        if (v.is_number()) return v.get<double>() != 0;
        if (v.is_string()) return !v.get<std::string>().empty();
        if (v.is_array() || v.is_object()) return !v.empty();
        return false;
    };
    std::string box;
    for (const engine::FieldInfo* f : type->allFields()) {
        const engine::FieldMeta& m = f->meta;
        if (!m.showIf.empty() && !truthy(m.showIf)) continue;
        if (m.box != box) {
            box = m.box;
            if (!box.empty()) out << "[" << box << "]\n";
        }
        if (m.spacer) out << "\n";
        const std::string indent = box.empty() ? "" : "  ";
        out << indent << (m.label.empty() ? f->key : m.label) << ": "
            << (values.contains(f->key) ? values[f->key].dump() : std::string("null"));
        if (!m.unit.empty()) out << " (" << m.unit << ")";
        out << "\n";
    }
    return out.str();
}

}  // namespace game

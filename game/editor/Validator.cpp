#include "game/editor/Validator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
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
#include "engine/data/FileText.h"
#include "engine/data/JsonText.h"
#include "engine/data/Reflection.h"
#include "engine/haptics/HapticClip.h"
#include "engine/object/SceneObject.h"
#include "engine/runtime/ContentCheck.h"
#include "engine/runtime/Engine.h"
#include "engine/text/Font.h"
#include "engine/text/Measure.h"
#include "engine/ui/Preview.h"
#include "engine/ui/UiRect.h"
#include "game/feedback/AudioClipScriptable.h"
#include "game/feedback/PlayVibration.h"
#include "game/localization/LanguageNames.h"
#include "game/localization/LocalizationManager.h"
#include "game/ui/CanvasManager.h"
#include "game/ui/LocalizedText.h"

namespace game {

namespace fs = std::filesystem;

namespace {

// The files of `dir` with `extension` (every file when it is empty), in order.
std::vector<fs::path> filesWith(const std::string& dir, const std::string& extension) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(dir, ec))
        if (e.is_regular_file() && (extension.empty() || e.path().extension() == extension)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

std::string shown(const std::string& contentDir, const fs::path& p) {
    return (fs::path(contentDir) / fs::relative(p, contentDir)).generic_string();
}

// A record's "type" when it is a name; a file may hold anything there, which the load pass reports.
bool hasType(const nlohmann::json& record, const std::string& type) {
    if (!record.is_object()) return false;
    const auto it = record.find("type");
    return it != record.end() && it->is_string() && it->get_ref<const std::string&>() == type;
}

// Asset paths of a given type name, read from the files' "type" without loading them.
std::vector<std::string> assetsOfType(engine::AssetDatabase& db, const std::string& contentDir, const std::string& type) {
    std::vector<std::string> out;
    for (const fs::path& p : filesWith(contentDir, ".json")) {
        const std::string path = fs::relative(p, contentDir).replace_extension().generic_string();
        try {
            const auto j = db.readJson(path);
            if (hasType(j, type)) out.push_back(path);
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

struct ShippedLanguage {
    std::string file;
    int id = -1;
    std::map<std::string, std::string> texts;  // the first entry of each key, as the game reads it
};

// The languages the game would load: every XML document of Localization/, read by the game's own
// reader (so that the check and the game agree on IDs, encoding and nesting), with the checks the
// game leaves to the designers (keys given twice, keys missing in some language).
std::vector<ShippedLanguage> checkTranslations(const std::string& contentDir, ValidationReport& report) {
    std::vector<ShippedLanguage> languages;
    const std::string dir = contentDir + "/Localization";
    if (!fs::is_directory(dir)) return languages;
    for (const fs::path& p : filesWith(dir, ".xml")) {
        ++report.files;
        const std::string file = shown(contentDir, p);
        std::string text;
        try {
            text = engine::readFileText(p.string());
        } catch (const engine::Error& e) {
            report.problems.push_back(e.what());
            continue;
        }
        const auto parsed = LocalizationManager::ParseDocument(text, file, &report.problems);
        if (!parsed) continue;
        ShippedLanguage lang;
        lang.file = file;
        lang.id = parsed->LanguageID;
        if (languageName(lang.id).empty())
            report.warnings.push_back(file + ": /Language/@ID: " + std::to_string(lang.id) +
                                      " is not a language number (0 to 42, docs/data-format.md); no device reports "
                                      "it, so no player sees this document");
        for (std::size_t i = 0; i < parsed->TextKeyValueList.size(); ++i) {
            const TextKeyValue& kv = parsed->TextKeyValueList[i];
            if (kv.key.empty()) {
                report.problems.push_back(file + ": /Language/*[" + std::to_string(i + 1) + "]: an entry with an empty \"key\"");
                continue;
            }
            if (!lang.texts.emplace(kv.key, kv.value).second)
                report.problems.push_back(file + ": /Language/*[" + std::to_string(i + 1) + "]: the key \"" + kv.key +
                                          "\" appears twice");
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
    for (auto& l : languages)
        for (auto& [k, v] : l.texts) all.insert(k);
    for (auto& l : languages)
        for (const std::string& k : all)
            if (!l.texts.count(k)) report.problems.push_back(l.file + ": /Language: the key \"" + k + "\" is missing");

    // And every key a localized text of the content asks for must be in every language; a key only
    // the templates know shows "Undefined" to every player.
    if (languages.empty()) return languages;
    for (const fs::path& p : filesWith(contentDir, ".json")) {
        nlohmann::json doc;
        try {
            doc = engine::parseJsonText(engine::readFileText(p.string()), p.string());
        } catch (const engine::Error&) {
            continue;  // the loading pass reports what is wrong with it
        }
        std::vector<std::pair<const nlohmann::json*, std::string>> stack{{&doc, ""}};
        while (!stack.empty()) {
            auto [node, pointer] = stack.back();
            stack.pop_back();
            if (hasType(*node, "LocalizedText") && node->contains("fields")) {
                const auto& fields = (*node)["fields"];
                const bool withLocale = !fields.contains("WithLocale") || fields["WithLocale"] != false;
                if (withLocale && fields.contains("localeKey") && fields["localeKey"].is_string()) {
                    const std::string key = fields["localeKey"];
                    for (auto& l : languages)
                        if (!key.empty() && key != "null" && !l.texts.count(key))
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
    return languages;
}

// What the game puts into the placeholders of a translation: every value it may show, so that the
// widest is measured. "@Key" stands for that key's text in the same language.
const std::vector<std::pair<std::string, std::vector<std::string>>>& placeholderFillings() {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> fillings = {
        {"{NUMBER}", {"999"}}, {"{STATE}", {"@On", "@Off"}}};
    return fillings;
}

// Every text a localized element may show in `lang`: its key's translation with each filling of
// its placeholders.
std::vector<std::string> shownTexts(const std::string& value, const ShippedLanguage& lang) {
    std::vector<std::string> out{value};
    for (auto& [token, values] : placeholderFillings()) {
        std::vector<std::string> next;
        for (const std::string& t : out) {
            if (t.find(token) == std::string::npos) {
                next.push_back(t);
                continue;
            }
            for (const std::string& v : values) {
                std::string with = v;
                if (!v.empty() && v[0] == '@') {
                    auto it = lang.texts.find(v.substr(1));
                    with = it == lang.texts.end() ? "" : it->second;
                }
                next.push_back(replaceToken(t, token, with));
            }
        }
        out = std::move(next);
    }
    return out;
}

std::string codepointName(char32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    std::string utf8;
    if (c < 0x80) utf8 += static_cast<char>(c);
    else if (c < 0x800) utf8 += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    else if (c < 0x10000)
        utf8 += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    else
        utf8 += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                 static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    return "\"" + utf8 + "\" (" + buf + ")";
}

// The largest size, to a tenth, at which `text` fits `width`: glyph advances grow with the size,
// so the measured width scales down, then each tenth below is measured until one fits.
float fittingSize(const LocalizedText* t, const std::string& text, float size, float need, float width) {
    float fit = std::floor(size * width / need * 10.0f) / 10.0f;
    for (int i = 0; i < 50 && fit > 0.1f; ++i, fit -= 0.1f)
        if (engine::measureText(t->font.get(), fit, text, t->richText).x <= width + 0.5f) break;
    return std::max(fit, 0.1f);
}

// The faces a text tries, in order, by file: its font's own, then the fallbacks.
std::string facesTried(engine::Font* font) {
    const engine::FontSet& set = font ? font->faces() : engine::FontSet::defaults();
    std::string out = "tried " + fs::path(set.regular->file()).filename().string();
    for (const auto& f : set.fallbacks) out += ", " + fs::path(f->file()).filename().string();
    return out;
}

// The mend of a missing glyph: the build cuts the shipped faces to the shipped texts, and the
// faces of the fallback list (a new script's face is one entry there).
constexpr const char* kGlyphFix =
    "; if a shipped face covers the script, build once (the build re-cuts content/Fonts to the texts) and commit "
    "content/Fonts; if none does, add a face that has them to content/Fonts/Fallbacks.json and build once "
    "(docs/data-format.md, \"A script no shipped font covers\")";

// Every localized text of the templates, shown in every shipped language as the screens show it:
// laid out in edit mode at the default screen, each text must fit its rectangle's width and each of
// its characters must be in its font. The measuring is the text engine's own (engine::measureText).
void checkShownTexts(const std::string& contentDir, const std::vector<ShippedLanguage>& languages,
                     const std::set<std::string>& failedFiles, ValidationReport& report) {
    if (languages.empty() || !engine::Engine::exists()) return;
    try {
        (void)engine::FontSet::defaults();
    } catch (const engine::Error&) {
        return;  // the font pass reports the face; no text can be measured without it
    }
    engine::Engine& eng = engine::Engine::current();
    for (const fs::path& p : filesWith(contentDir, ".json")) {
        const std::string path = fs::relative(p, contentDir).replace_extension().generic_string();
        const std::string file = eng.assets().displayFile(path);
        if (path == "Project" || path.rfind("Scenes/", 0) == 0 || failedFiles.count(file)) continue;
        nlohmann::json doc;
        try {
            doc = eng.assets().readJson(path);
        } catch (const engine::Error&) {
            continue;
        }
        if (!doc.is_object() || doc.contains("type") || doc.dump().find("\"LocalizedText\"") == std::string::npos) continue;
        engine::SceneObject* root = nullptr;
        // A text whose own fitter sizes its rectangle is held to the rectangle as designed: the
        // fitter follows the text, and the designed size is the room the screen leaves it.
        std::map<const engine::UiRect*, float> designed;
        try {
            root = eng.assets().loadTemplate(path);
            engine::walkTree(*root, [&](engine::SceneObject& o) {
                if (const auto* rect = o.getComponent<engine::UiRect>()) designed[rect] = rect->rect().width();
            });
            (void)engine::previewTemplate(eng, path);
        } catch (const std::exception&) {
            continue;  // the loading pass reports it
        }
        engine::walkTree(*root, [&](engine::SceneObject& o) {
            for (auto& c : o.components()) {
                auto* t = dynamic_cast<LocalizedText*>(c.get());
                if (!t || !t->WithLocale || t->localeKey.empty() || t->localeKey == "null") continue;
                const engine::UiRect* rect = t->rectTransform();
                float width = rect ? rect->rect().width() : 0;
                for (auto& own : o.components())
                    if (rect && own->typeName() == "ContentSizeFitter") width = designed[rect];
                const std::string place = file + ": object \"" + o.path() + "\" (LocalizedText \"" + t->localeKey + "\")";
                for (const ShippedLanguage& lang : languages) {
                    const auto value = lang.texts.find(t->localeKey);
                    if (value == lang.texts.end()) continue;  // reported with the keys
                    // The size the game draws at: an auto-sized text shrinks to fit, down to its minimum.
                    const bool autoSized = t->enableAutoSizing;
                    const float size = autoSized ? std::min(t->fontSizeMin, t->fontSizeMax) : t->fontSize;
                    std::string missing;
                    float widest = 0;
                    std::string widestText;
                    for (const std::string& text : shownTexts(value->second, lang)) {
                        for (char32_t ch : engine::missingGlyphs(t->font.get(), text, t->richText))
                            if (missing.find(codepointName(ch)) == std::string::npos)
                                missing += (missing.empty() ? "" : ", ") + codepointName(ch);
                        const float w = engine::measureText(t->font.get(), size, text, t->richText).x;
                        if (w > widest) {
                            widest = w;
                            widestText = text;
                        }
                    }
                    std::string undrawn;
                    for (const std::string& text : shownTexts(value->second, lang))
                        for (const engine::UndrawnGlyph& u : engine::undrawableGlyphs(t->font.get(), text, t->richText))
                            if (undrawn.find(codepointName(u.character)) == std::string::npos)
                                undrawn += (undrawn.empty() ? "" : "; ") + shown(contentDir, u.face) + " cannot draw " +
                                           codepointName(u.character) + ": " + u.why;
                    const std::string language = languageName(lang.id).empty()
                                                     ? "language " + languageLabel(lang.id)
                                                     : languageName(lang.id) + " (" + std::to_string(lang.id) + ")";
                    if (!undrawn.empty())
                        report.problems.push_back(place + ": " + undrawn + " (" + lang.file + " shows it there)");
                    if (!missing.empty())
                        report.problems.push_back(place + ": " + language + " shows " + missing + ", which no face has: " +
                                                  facesTried(t->font.get()) + kGlyphFix + " (" + lang.file + ")");
                    // Half a unit of slack: layout rounding, not a fault anyone can see.
                    if (rect && !t->enableWordWrapping && widest > width + 0.5f) {
                        char buf[512];
                        std::snprintf(buf, sizeof buf,
                                      "%s: \"%s\" needs %.1f of width at size %g%s and has %.1f; it would fit at size %.1f",
                                      language.c_str(), widestText.c_str(), static_cast<double>(widest),
                                      static_cast<double>(size), autoSized ? " (its auto-size minimum)" : "",
                                      static_cast<double>(width),
                                      static_cast<double>(fittingSize(t, widestText, size, widest, width)));
                        report.problems.push_back(place + ": " + buf + " (" + lang.file + ")");
                    }
                }
            }
        });
    }
}

// The XML documents of Localization/ that no localization manager lists: counted, never read.
void warnUnlistedTranslations(const std::string& contentDir, engine::AssetDatabase& db,
                              const std::vector<std::string>& managers, ValidationReport& report) {
    const std::string dir = contentDir + "/Localization";
    if (!fs::is_directory(dir)) return;
    std::set<std::string> listed;
    std::string listedBy;
    for (const std::string& path : managers) {
        LocalizationManager* m = nullptr;
        try {
            m = dynamic_cast<LocalizationManager*>(db.load(path));
        } catch (const engine::Error&) {
            return;  // reported by the load pass; what it lists is unknown
        }
        if (!m) continue;
        listedBy += (listedBy.empty() ? "" : ", ") + db.displayFile(path);
        for (auto& f : m->localizationFiles)
            if (f) listed.insert(f->path());
    }
    for (const fs::path& p : filesWith(dir, ".xml")) {
        const std::string path = fs::relative(p, contentDir).generic_string();
        if (listed.count(path)) continue;
        report.warnings.push_back(shown(contentDir, p) + ": not listed in the localizationFiles of " +
                                  (listedBy.empty() ? std::string("any LocalizationManager") : listedBy) +
                                  "; the game never reads it");
    }
}

// The file a problem line belongs to: the text before its first ": ".
std::string ownerOf(const std::string& problem) { return problem.substr(0, problem.find(": ")); }

// One line per fault: a problem of one file that only repeats another file's failure (a sound
// description whose WAV failed) becomes "refers to a file that failed", and repeated lines go.
void reportEachFaultOnce(ValidationReport& report) {
    std::set<std::string> failed;
    for (const auto& p : report.problems) failed.insert(ownerOf(p));
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const std::string& p : report.problems) {
        const std::string owner = ownerOf(p);
        std::string line = p;
        for (const std::string& other : failed) {
            if (other == owner) continue;
            const std::size_t at = p.find(other + ": ", owner.size());
            if (at == std::string::npos) continue;
            std::string place = p.substr(owner.size() + 2, at - owner.size() - 2);
            while (!place.empty() && (place.back() == ' ' || place.back() == ':')) place.pop_back();
            line = owner + ": " + (place.empty() ? "" : place + ": ") + "refers to a file that failed (" + other + ")";
            break;
        }
        if (seen.insert(line).second) out.push_back(line);
    }
    report.problems = std::move(out);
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

    // Every font file, opened by the game's own reader: what it refuses, the game cannot start with.
    for (const fs::path& p : filesWith(contentDir, "")) {
        std::string ext = p.extension().string();
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext != ".ttf" && ext != ".otf" && ext != ".ttc") continue;
        ++report.files;
        try {
            (void)engine::FontFace::open(p.string());
        } catch (const engine::Error& e) {
            report.problems.push_back(shown(contentDir, p) + ": " + e.bare());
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
    for (const std::string& path : assetsOfType(db, contentDir, "CanvasManager"))
        if (auto* manager = dynamic_cast<CanvasManager*>(load(path)))
            for (const std::string& p : manager->unknownScreens()) report.problems.push_back(p);
    // The game reads one list of fallback faces; another is a copy a designer expects to work.
    for (const std::string& path : assetsOfType(db, contentDir, "FontFallbacks"))
        if (path != engine::FontSet::kFallbackList)
            report.warnings.push_back(db.displayFile(path) + ": the game reads its fallback faces from " +
                                      db.displayFile(engine::FontSet::kFallbackList) + " only; this list is not used");
    const std::vector<ShippedLanguage> languages = checkTranslations(contentDir, report);
    warnUnlistedTranslations(contentDir, db, assetsOfType(db, contentDir, "LocalizationManager"), report);
    checkShownTexts(contentDir, languages, failedFiles, report);
    reportEachFaultOnce(report);
    return report;
}

namespace {
// A template as the hierarchy and inspector show it: each object by path, each of its components
// with the values of its fields.
std::string inspectTemplate(engine::AssetDatabase& db, const std::string& path) {
    engine::SceneObject* root = db.loadTemplate(path);
    std::ostringstream out;
    out << path << " (template)\n";
    engine::walkTree(*root, [&](engine::SceneObject& o) {
        out << o.path() << (o.activeSelf() ? "" : " (inactive)") << "\n";
        for (auto& c : o.components()) {
            const engine::Component& component = *c;
            out << "  " << component.typeName();
            if (const engine::TypeInfo* type = engine::TypeRegistry::find(typeid(component))) {
                const engine::Json values = engine::writeFields(component, *type);
                if (!values.empty()) out << " " << values.dump();
            }
            out << "\n";
        }
    });
    return out.str();
}
}  // namespace

std::string inspectAsset(const std::string& contentDir, const std::string& path) {
    engine::AssetDatabase db(contentDir);
    if (const auto doc = db.readJson(path); doc.is_object() && !doc.contains("type")) return inspectTemplate(db, path);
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

/*
 * Loads language documents from XML, looks up texts by key with a fallback to English, and
 * refreshes registered UI elements when the language changes. Load() parses each document into the
 * shared static state and then picks the current language from the device setting. Parsing refuses
 * a document that is malformed as a whole but skips single bad entries. UI elements register
 * themselves in the same state, and SetLanguageId() walks that list after switching.
 */
#include "game/localization/LocalizationManager.h"
#include "game/localization/LanguageNames.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <climits>
#include <string_view>

#include "engine/core/Application.h"
#include "engine/data/FileText.h"
#include "engine/data/JsonText.h"
#include "engine/runtime/Engine.h"
#include "engine/text/TextLayout.h"
#include "game/app/AppLogs.h"
#include "game/ui/LocalizedText.h"

namespace game {
namespace {

std::string place(const std::string& text, std::ptrdiff_t offset) {
    std::size_t line = 1, col = 1;
    for (std::ptrdiff_t i = 0; i < offset && static_cast<std::size_t>(i) < text.size(); ++i) {
        if (text[static_cast<std::size_t>(i)] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

// The first invalid UTF-8 sequence of `s`, as a byte offset; npos when it is all valid. Overlong
// forms, surrogates and code points past U+10FFFF are invalid too.
std::size_t invalidUtf8At(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        // min is the smallest code point that needs a sequence of this length; anything below it
        // is an overlong form. The bytes C0 80 decode to 0, which is under the two-byte minimum of
        // 0x80, and are refused.
        char32_t cp = 0, min = 0;
        if (b < 0x80) { ++i; continue; }
        if ((b & 0xE0) == 0xC0) { n = 1; cp = b & 0x1F; min = 0x80; }
        else if ((b & 0xF0) == 0xE0) { n = 2; cp = b & 0x0F; min = 0x800; }
        else if ((b & 0xF8) == 0xF0) { n = 3; cp = b & 0x07; min = 0x10000; }
        else return i;
        for (std::size_t k = 1; k <= n; ++k) {
            // A sequence cut off by the end of the text, or broken by a wrong byte, is reported at
            // its lead byte, not where it breaks.
            if (i + k >= s.size()) return i;
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return i;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
        i += n + 1;
    }
    return std::string_view::npos;
}

// The text of an entry and all its descendants, walked without recursion: the document's depth is
// bounded before this runs, but a deep one must not cost a deep stack either. False when it is
// longer than one text may be.
bool appendText(const pugi::xml_node& node, std::string& out) {
    // The walk goes down to the first child where there is one, else on to the next sibling,
    // climbing until a sibling exists. An entry holding x, a nested element with y, and then z
    // yields xyz.
    for (pugi::xml_node c = node.first_child(); c;) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
            out += c.value();
            // On failure the output holds a partial text, which the caller must drop.
            if (out.size() > engine::text::kMaxTextBytes) return false;
        }
        if (c.type() == pugi::node_element && c.first_child()) {
            c = c.first_child();
            continue;
        }
        while (c && !c.next_sibling() && c != node) c = c.parent();
        // Arriving back at the entry ends the walk; going on to its sibling would pull in the text
        // of the following entries.
        if (!c || c == node) break;
        c = c.next_sibling();
    }
    return true;
}

// The first element nested deeper than the JSON files may nest, or an empty node.
pugi::xml_node tooDeep(const pugi::xml_node& root) {
    // Depth is counted from the node passed in. The caller passes the document itself, so the root
    // element is level 1.
    std::size_t depth = 0;
    for (pugi::xml_node c = root; c;) {
        if (c.first_child()) {
            c = c.first_child();
            if (++depth > engine::kMaxJsonNesting) return c;
            continue;
        }
        while (c && !c.next_sibling() && c != root) {
            c = c.parent();
            // Each climb undoes one descent, so the depth stays right when the walk moves on to a
            // sibling branch.
            --depth;
        }
        if (!c || c == root) break;
        c = c.next_sibling();
    }
    return {};
}

}  // namespace

// Built on first use and shared by the static methods, so lookups need no instance of the asset.
LocalizationManager::State& LocalizationManager::state() {
    static State s;
    return s;
}

// Accepts optional white space, one optional sign, digits and optional white space, and nothing
// else: " +15 " gives 15, while "-" and "15a" give no value.
std::optional<int> LocalizationManager::ParseLanguageId(const std::string& text) {
    const char* s = text.c_str();
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (*s && space(*s)) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*s))) return std::nullopt;
    long long v = 0;
    while (std::isdigit(static_cast<unsigned char>(*s))) {
        v = v * 10 + (*s++ - '0');
        // Checking after each digit keeps v from overflowing however long the number is. The bound
        // is one above INT_MAX so that the digits of INT_MIN get through; the same digits without
        // a minus are refused by the range check at the end.
        if (v > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
    }
    while (*s && space(*s)) ++s;
    // The length comparison catches a NUL inside the string, where the character loop stops as if
    // the text had ended.
    if (*s || static_cast<std::size_t>(s - text.c_str()) != text.size()) return std::nullopt;
    if (negative) v = -v;
    if (v < INT_MIN || v > INT_MAX) return std::nullopt;
    return static_cast<int>(v);
}

// Faults of the whole document give no language; a bad entry is reported and left out. The checks
// run from the raw bytes to the structure, so the later steps can rely on valid UTF-8 and bounded
// nesting.
std::optional<Language> LocalizationManager::ParseDocument(const std::string& text, const std::string& file,
                                                           std::vector<std::string>* problems) {
    // Skipped entries are reported here too, so a non-empty problem list does not mean that
    // parsing failed; the return value tells that.
    auto report = [&](const std::string& message) {
        if (problems) problems->push_back(message);
        else AppLogs::Error(message, true);
    };
    // The text asset is held to the limit when read; a document handed in another way is too.
    if (text.size() > engine::kMaxContentFileBytes) {
        report(file + ": " + engine::tooLarge(text.size(), engine::kMaxContentFileBytes));
        return std::nullopt;
    }
    if (const std::size_t bad = invalidUtf8At(text); bad != std::string_view::npos) {
        report(file + ": " + place(text, static_cast<std::ptrdiff_t>(bad)) +
               ": not UTF-8 (a language document is UTF-8 text; the game would show the bytes as \xEF\xBF\xBD)");
        return std::nullopt;
    }
    if (const std::size_t nul = text.find('\0'); nul != std::string::npos) {
        report(file + ": " + place(text, static_cast<std::ptrdiff_t>(nul)) +
               ": a NUL byte; a language document is text, with nothing after its end");
        return std::nullopt;
    }
    pugi::xml_document doc;
    // White-space-only values are values too: nothing is trimmed.
    const pugi::xml_parse_result parsed =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    if (!parsed) {
        report(file + ": " + place(text, parsed.offset) + ": not a well-formed XML document (" + parsed.description() + ")");
        return std::nullopt;
    }
    if (const pugi::xml_node deep = tooDeep(doc); deep) {
        // For an element, offset_debug() points at its name, so one byte back is the opening
        // bracket.
        report(file + ": " + place(text, deep.offset_debug() - 1) + ": elements nest deeper than " +
               std::to_string(engine::kMaxJsonNesting) + " levels");
        return std::nullopt;
    }
    const pugi::xml_node root = doc.document_element();
    if (std::string(root.name()) != "Language") {
        report(file + ": the root element is <" + std::string(root.name()) + ">, not <Language>");
        return std::nullopt;
    }
    const pugi::xml_attribute idAttr = root.attribute("ID");
    if (!idAttr) {
        report(file + ": <Language> has no \"ID\" attribute (the language number, 10 for English)");
        return std::nullopt;
    }
    const std::optional<int> id = ParseLanguageId(idAttr.value());
    if (!id) {
        report(file + ": <Language> ID \"" + std::string(idAttr.value()) + "\" is not a 32-bit whole number");
        return std::nullopt;
    }
    Language language;
    language.LanguageID = *id;
    int index = 0;
    for (pugi::xml_node entry = root.first_child(); entry; entry = entry.next_sibling()) {
        // White-space nodes are kept by the parse flags, so the line breaks between entries show
        // up here as text nodes and have to be passed over.
        if (entry.type() != pugi::node_element) continue;
        // Counts elements from 1 and includes the skipped ones, so the number in a message matches
        // the position in the document.
        ++index;
        const pugi::xml_attribute key = entry.attribute("key");
        if (!key) {
            // One bad entry costs only itself: the language keeps its other texts.
            report(file + ": " + place(text, entry.offset_debug() - 1) + ": entry " + std::to_string(index) + " <" +
                   entry.name() + "> has no \"key\" attribute; it is skipped");
            continue;
        }
        TextKeyValue kv{key.value(), {}};
        if (!appendText(entry, kv.value)) {
            report(file + ": " + place(text, entry.offset_debug() - 1) + ": the text of \"" + kv.key + "\" is longer than " +
                   std::to_string(engine::text::kMaxTextBytes) + " bytes, the limit of one text; it is skipped");
            continue;
        }
        // Duplicate keys are all stored; GetText() returns the first match, so the earlier entry
        // wins.
        language.TextKeyValueList.push_back(std::move(kv));
    }
    return language;
}

// Starts from an empty list, so loading again does not double the languages. A missing or refused
// document costs only itself. If two documents carry the same ID, both are kept and lookups use
// the one listed first.
void LocalizationManager::Load() {
    auto& s = state();
    s.Languages.clear();
    for (std::size_t i = 0; i < localizationFiles.size(); ++i) {
        const engine::TextAsset* doc = localizationFiles[i].get();
        if (!doc) {
            AppLogs::Error(path() + ": localizationFiles/" + std::to_string(i) + " names no document", true);
            continue;
        }
        const std::string file =
            engine::Engine::exists() ? engine::Engine::current().assets().displayFile(doc->path()) : doc->path();
        if (auto language = ParseDocument(doc->text(), file)) s.Languages.push_back(std::move(*language));
    }
    // Must come after the loop, because GetSystemLanguageId() searches the languages just loaded.
    s.CurrentLanguageID = GetSystemLanguageId();
}

// Falls back to English without checking that an English document was loaded; if there is none,
// lookups end in "Undefined".
int LocalizationManager::GetSystemLanguageId() {
    const int system = engine::Application::settings().systemLanguage;
    for (const Language& l : state().Languages)
        if (l.LanguageID == system) return system;
    // The fallback is a designer's surprise otherwise: a new language that shows English.
    if (system != English)
        AppLogs::Warning("LocalizationManager: no document for language " + languageLabel(system) + "; showing " +
                             languageLabel(English) + " instead",
                         true);
    return English;
}

// No value means the language or the key is missing; an empty text is a valid result. Keys must
// match exactly, including case.
std::optional<std::string> LocalizationManager::GetText(const std::string& key, int id) {
    const auto& languages = state().Languages;
    auto language = std::find_if(languages.begin(), languages.end(), [&](const Language& l) { return l.LanguageID == id; });
    if (language == languages.end()) {
        AppLogs::Warning("Language " + std::to_string(id) + " not found");
        return std::nullopt;
    }
    for (const TextKeyValue& kv : language->TextKeyValueList)
        if (kv.key == key) return kv.value;
    AppLogs::Warning("Key \"" + key + "\" not found  in Language " + std::to_string(id));
    return std::nullopt;
}

// Tries the current language, then English, then gives a fixed word, so callers always get a
// string. The key "null" asks for no text and returns before any lookup, hence without a warning.
// An entry that exists but is empty counts as found and does not fall back to English.
std::string LocalizationManager::GetText(const std::string& key) {
    if (key == "null") return "";
    if (auto text = GetText(key, state().CurrentLanguageID)) return *text;
    if (auto text = GetText(key, English)) return *text;
    return "Undefined";
}

// An ID without a loaded document changes nothing and refreshes nothing. Setting the current
// language again still refreshes the elements.
void LocalizationManager::SetLanguageId(int id) {
    auto& s = state();
    for (const Language& l : s.Languages) {
        if (l.LanguageID != id) continue;
        // Set before the refresh, so that texts fetched through GetText(key) during it come from
        // the new language.
        s.CurrentLanguageID = id;
        ApplyUITexts();
        return;
    }
}

// Duplicates are not checked: an element added twice is refreshed twice and needs two removals.
void LocalizationManager::AddUIText(LocalizedText* uiText) { state().UiTexts.emplace_back(uiText); }

void LocalizationManager::RemoveUIText(LocalizedText* uiText) {
    auto& list = state().UiTexts;
    auto it = std::find_if(list.begin(), list.end(), [&](const engine::Ref<LocalizedText>& r) { return r.get() == uiText; });
    if (it != list.end()) list.erase(it);
    // An element gone without its destroy hook (a copy that never started) must not linger.
    std::erase_if(list, [](const engine::Ref<LocalizedText>& r) { return !r; });
}

void LocalizationManager::ApplyUITexts() {
    // Elements do not register or unregister while refreshing, so the list is walked as it stands.
    for (const auto& r : state().UiTexts)
        if (LocalizedText* t = r.get()) t->UpdateText();
}

// Drops the registered UI elements along with the languages, so both have to be supplied again
// afterwards.
void LocalizationManager::Reset() { state() = State{}; }

nlohmann::json LocalizationManager::dumpState() const {
    nlohmann::json ids = nlohmann::json::array();
    for (const Language& l : state().Languages) ids.push_back(l.LanguageID);
    // The text count is the length of the list, so it includes references whose element is gone
    // until RemoveUIText() next sweeps them out.
    return {{"currentLanguage", state().CurrentLanguageID}, {"languages", ids}, {"liveTexts", state().UiTexts.size()}};
}

}  // namespace game

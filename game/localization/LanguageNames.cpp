/*
 * Turns language numbers into names and into labels for messages, with a table indexed by the
 * number.
 */
#include "game/localization/LanguageNames.h"

namespace game {

namespace {
// The position is the language number, so the order must not change: English sits at 10. An entry
// too few would leave a null pointer at the end, which languageName() cannot turn into a string.
constexpr const char* kNames[kLanguageCount] = {
    "Afrikaans",  "Arabic",     "Basque",    "Belarusian", "Bulgarian", "Catalan",         "Chinese",
    "Czech",      "Danish",     "Dutch",     "English",    "Estonian",  "Faroese",         "Finnish",
    "French",     "German",     "Greek",     "Hebrew",     "Hungarian", "Icelandic",       "Indonesian",
    "Italian",    "Japanese",   "Korean",    "Latvian",    "Lithuanian", "Norwegian",      "Polish",
    "Portuguese", "Romanian",   "Russian",   "Serbo-Croatian", "Slovak", "Slovenian",      "Spanish",
    "Swedish",    "Thai",       "Turkish",   "Ukrainian",  "Vietnamese", "Chinese (Simplified)",
    "Chinese (Traditional)", "Unknown"};
}  // namespace

std::string languageName(int id) { return id >= 0 && id < kLanguageCount ? kNames[id] : ""; }

// An empty name can stand for an unknown number because no table entry is empty.
std::string languageLabel(int id) {
    const std::string name = languageName(id);
    return std::to_string(id) + " (" + (name.empty() ? std::string("not a language number") : name) + ")";
}

}  // namespace game

#pragma once
#include <string>

namespace game {

// The language numbers the engine reports for a device's system language, 0 (Afrikaans) to
// 42 (Unknown), which the "ID" of a language document uses too.
constexpr int kLanguageCount = 43;

// "German" for 15; empty for a number outside the list.
std::string languageName(int id);

// "15 (German)", or "99 (not a language number)": how messages name a language.
std::string languageLabel(int id);

}  // namespace game

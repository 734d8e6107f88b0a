#pragma once

namespace game {
// Reflection for the language tables and the localized text element, and their shutdown reset.
void registerLocalizationTypes();
}  // namespace game

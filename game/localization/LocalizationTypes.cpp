/*
 * Makes the language manager and its text element known to reflection under the names data refers
 * to, and hooks the manager's Reset to engine shutdown.
 */
#include "game/localization/LocalizationTypes.h"

#include "engine/data/Reflection.h"
#include "engine/runtime/Startup.h"
#include "game/localization/LocalizationManager.h"
#include "game/ui/LocalizedText.h"

namespace game {

void registerLocalizationTypes() {
    using engine::reflect;
    // The name "SetLanguageId" is bound to the member SetLanguage, which forwards to the static
    // function of that name, so a callback list can call it on the asset.
    reflect<LocalizationManager>("LocalizationManager")
        .base<engine::Asset>()
        .field("localizationFiles", &LocalizationManager::localizationFiles)
        .tooltip("One XML language document per language, {\"asset\": \"Localization/English.xml\"}, in load order.")
        .method("SetLanguageId", &LocalizationManager::SetLanguage);
    // The cast on ChangeKey fixes the signature that takes one string, whatever other overloads
    // exist.
    reflect<LocalizedText>("LocalizedText")
        .base<engine::Text>()
        .field("WithLocale", &LocalizedText::WithLocale)
        .tooltip("Follow the localization; off makes this a plain text.")
        .field("localeKey", &LocalizedText::localeKey)
        .tooltip("Key looked up in the language tables.")
        .method("ChangeKey", static_cast<void (LocalizedText::*)(const std::string&)>(&LocalizedText::ChangeKey));
    engine::Startup::add(engine::StartupStage::Shutdown, "LocalizationManager.Reset", &LocalizationManager::Reset);
}

}  // namespace game

/*
 * Keeps a text in step with the translation of its key. Init registers the element with
 * LocalizationManager once, UpdateText looks the key up and applies the stored transform, and
 * destruction removes the registration. With WithLocale off, none of the lookups run.
 */
#include "game/ui/LocalizedText.h"

#include <nlohmann/json.hpp>

#include "engine/core/Application.h"
#include "game/localization/LocalizationManager.h"

namespace game {

std::string replaceToken(std::string text, const std::string& token, const std::string& with) {
    if (token.empty()) return text;
    // The search resumes after the inserted text, so a replacement that contains the token cannot
    // loop forever.
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + with.size()))
        text.replace(at, token.size(), with);
    return text;
}

LocalizedText::~LocalizedText() {
    // A copy destroyed before it was ever created in a scene skips its destroy hook.
    if (IsInitialized) LocalizationManager::RemoveUIText(this);
}

void LocalizedText::UpdateText() {
    if (!WithLocale) return;
    std::string looked = LocalizationManager::GetText(localeKey);
    if (NewText) looked = NewText(looked);
    setText(looked);
}

void LocalizedText::Init(Transform newText) {
    if (!WithLocale || IsInitialized) return;
    if (newText) NewText = std::move(newText);
    IsInitialized = true;
    LocalizationManager::AddUIText(this);
    UpdateText();
}

void LocalizedText::ChangeKey(const std::string& newKey, Transform newText) {
    if (!WithLocale) return;
    localeKey = newKey;
    // An empty transform leaves the earlier one attached.
    if (newText) NewText = std::move(newText);
    // A text that is not registered yet goes through Init, which also does the first lookup.
    if (IsInitialized) UpdateText();
    else Init(nullptr);
}

void LocalizedText::onStart() {
    Text::onStart();
    if (engine::Application::settings().isPlaying) Init(nullptr);
}

void LocalizedText::onDestroyed() {
    Text::onDestroyed();
    if (!WithLocale) return;
    LocalizationManager::RemoveUIText(this);
    IsInitialized = false;
}

nlohmann::json LocalizedText::dumpState() const {
    nlohmann::json j = Text::dumpState();
    j["key"] = localeKey;
    return j;
}

}  // namespace game

#include "game/ui/LocalizedText.h"

#include <nlohmann/json.hpp>

#include "engine/core/Application.h"
#include "game/localization/LocalizationManager.h"

namespace game {

LocalizedText::~LocalizedText() {
    // A copy destroyed before it was ever created in a scene skips its destroy hook.
    if (IsInitialized) LocalizationManager::RemoveUIText(this);
}

void LocalizedText::UpdateText() {
    if (!WithLocale) return;
    std::string text = LocalizationManager::GetText(localeKey);
    if (NewText) text = NewText(text);
    show(text);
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
    if (newText) NewText = std::move(newText);
    if (IsInitialized) UpdateText();
    else Init(nullptr);
}

void LocalizedText::onStart() {
    if (engine::Application::settings().isPlaying) Init(nullptr);
}

void LocalizedText::onDestroyed() {
    if (!WithLocale) return;
    LocalizationManager::RemoveUIText(this);
    IsInitialized = false;
}

void LocalizedText::show(const std::string& text) { shown_ = text; }

nlohmann::json LocalizedText::dumpState() const { return {{"key", localeKey}, {"text", shown_}}; }

}  // namespace game

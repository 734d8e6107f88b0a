#pragma once
#include <functional>
#include <string>

#include "engine/ui/Text.h"

namespace game {

// A text element that shows the translation of a key and follows language switches. A transform
// set with ChangeKey stays attached and rewrites every later lookup (placeholders such as
// "{NUMBER}" are filled with the values of that moment).
class LocalizedText : public engine::Text {
public:
    using Transform = std::function<std::string(const std::string&)>;

    ~LocalizedText() override;

    bool WithLocale = true;

    const std::string& LocaleKey() const { return localeKey; }
    void LocaleKey(const std::string& key) { localeKey = key; }

    void ChangeKey(const std::string& newKey) { ChangeKey(newKey, nullptr); }
    void ChangeKey(const std::string& newKey, Transform newText);
    void UpdateText();

    bool isInitialized() const { return IsInitialized; }
    nlohmann::json dumpState() const override;

    std::string localeKey;

protected:
    void onStart() override;
    void onDestroyed() override;

private:
    void Init(Transform newText);

    bool IsInitialized = false;
    Transform NewText;
};

// `text` with every `token` replaced by `with`; placeholders such as "{NUMBER}" are filled this way.
std::string replaceToken(std::string text, const std::string& token, const std::string& with);

}  // namespace game

#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/data/Asset.h"
#include "engine/object/Object.h"
#include "game/loader/Loadable.h"
#include "engine/data/TextAsset.h"

namespace game {

class LocalizedText;

struct TextKeyValue {
    std::string key;
    std::string value;
};

// One language document, its entries in document order.
struct Language {
    int LanguageID = 0;
    std::vector<TextKeyValue> TextKeyValueList;
};

// Reads the language documents once at start-up and answers text lookups by key. The tables, the
// current language and the live text elements belong to the class, so any code can look a text up
// without holding the asset.
class LocalizationManager : public engine::Asset, public ILoadable {
public:
    static constexpr int English = 10;

    // Set in the editor: one XML document per language, loaded in this order.
    std::vector<engine::Ref<engine::TextAsset>> localizationFiles;

    int priority() const override { return -1; }
    void Load() override;

    // The text of `key` in the current language, else in English, else "Undefined".
    static std::string GetText(const std::string& key);
    // Switches to a loaded language and refreshes every live text element; an unknown id changes nothing.
    static void SetLanguageId(int id);
    // The same switch as a target for callback lists (a language button).
    void SetLanguage(int id) { SetLanguageId(id); }
    static void AddUIText(LocalizedText* uiText);
    static void RemoveUIText(LocalizedText* uiText);

    static int currentLanguageId() { return state().CurrentLanguageID; }
    static const std::vector<Language>& languages() { return state().Languages; }
    static std::size_t liveTextCount() { return state().UiTexts.size(); }
    // Reads one document; nullopt (after an error naming `file`) when it is not a language document.
    // The errors are logged, or handed to `problems` when given (the content check's way).
    static std::optional<Language> ParseDocument(const std::string& text, const std::string& file,
                                                 std::vector<std::string>* problems = nullptr);
    // A language number as documents write it: decimal, optional sign, white space around it, 32 bits.
    // The game and the content check read IDs with this one function, so that they cannot disagree.
    static std::optional<int> ParseLanguageId(const std::string& text);
    // Drops the run's tables and elements (bound to engine shutdown, so that tests start clean).
    static void Reset();

    nlohmann::json dumpState() const override;

private:
    struct State {
        int CurrentLanguageID = 0;
        std::vector<Language> Languages;
        std::vector<engine::Ref<LocalizedText>> UiTexts;
    };
    static State& state();
    static std::optional<std::string> GetText(const std::string& key, int id);
    static int GetSystemLanguageId();
    static void ApplyUITexts();
};

}  // namespace game

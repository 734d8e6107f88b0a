// Cost of a text lookup and of a language switch with many live texts.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "game/GameModule.h"
#include "game/localization/LocalizationManager.h"
#include "game/ui/LocalizedText.h"

namespace {

// A content folder with an English and a Portuguese document of `keys` entries each.
struct LanguageContent {
    explicit LanguageContent(int keys) {
        dir = std::filesystem::temp_directory_path() / ("satchel-bench-l10n-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "Localization");
        for (auto [file, id] : {std::pair{"English.xml", 10}, std::pair{"Portuguese.xml", 28}}) {
            std::ofstream out(dir / "Localization" / file);
            out << "<Language ID=\"" << id << "\">\n";
            for (int i = 0; i < keys; ++i) out << "  <Text key=\"Key" << i << "\">Text " << i << " of " << id << "</Text>\n";
            out << "</Language>\n";
        }
        std::ofstream(dir / "Manager.json") << R"({"type": "LocalizationManager", "fields": {"localizationFiles": [
            {"asset": "Localization/English.xml"}, {"asset": "Localization/Portuguese.xml"}]}})";
    }
    ~LanguageContent() { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

struct Loaded {
    explicit Loaded(int keys) : content(keys), engine(engine::EngineOptions{content.dir.string()}) {
        engine::Log::setEcho(false);
        game::registerGameModule();
        engine.createScene("Bench");
        engine.assets().load<game::LocalizationManager>("Manager")->Load();
    }
    ~Loaded() { game::LocalizationManager::Reset(); }
    LanguageContent content;
    engine::Engine engine;
};

// The worst case of the linear scan: the last of 500 keys, in the current language.
void BM_GetText_LastOf500Keys(benchmark::State& state) {
    Loaded l(500);
    const std::string key = "Key499";
    for (auto _ : state) benchmark::DoNotOptimize(game::LocalizationManager::GetText(key));
}
BENCHMARK(BM_GetText_LastOf500Keys);

// A key half-way down the table, the average cost.
void BM_GetText_MiddleOf500Keys(benchmark::State& state) {
    Loaded l(500);
    const std::string key = "Key250";
    for (auto _ : state) benchmark::DoNotOptimize(game::LocalizationManager::GetText(key));
}
BENCHMARK(BM_GetText_MiddleOf500Keys);

// A language switch: every one of 200 live texts looks its key up again and shows the result.
void BM_SetLanguageId_200LiveTexts(benchmark::State& state) {
    Loaded l(500);
    for (int i = 0; i < 200; ++i) {
        auto* t = l.engine.createObject("Text" + std::to_string(i))->addComponent<game::LocalizedText>();
        t->ChangeKey("Key" + std::to_string(i * 2));
    }
    bool english = false;
    for (auto _ : state) {
        game::LocalizationManager::SetLanguageId(english ? 10 : 28);
        english = !english;
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_SetLanguageId_200LiveTexts)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The same switch followed by the re-layout of every text into its glyph quads, which the UI does
// after the frame's updates: the whole cost a player's language change puts on one frame.
void BM_SetLanguageId_200LiveTexts_WithLayout(benchmark::State& state) {
    Loaded l(500);
    std::vector<game::LocalizedText*> texts;
    for (int i = 0; i < 200; ++i) {
        auto* t = l.engine.createObject("Text" + std::to_string(i))->addComponent<game::LocalizedText>();
        t->ChangeKey("Key" + std::to_string(i * 2));
        texts.push_back(t);
    }
    bool english = false;
    for (auto _ : state) {
        game::LocalizationManager::SetLanguageId(english ? 10 : 28);
        for (auto* t : texts) t->ForceMeshUpdate();
        english = !english;
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_SetLanguageId_200LiveTexts_WithLayout)->Unit(benchmark::kMicrosecond);

}  // namespace

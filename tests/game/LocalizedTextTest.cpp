/*
 * Follows a LocalizedText element through its life: the start or an early key change registers it
 * with the LocalizationManager, a language switch rewrites the text of registered elements, and
 * destruction takes it off the registry. Each test boots a game with a small English and
 * Portuguese document, creates elements and steps frames by hand, so the moment before the start
 * hook can be observed. Two further tests cover drawing damaged text and the level title of
 * StartLevelCanvas.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Application.h"
#include "engine/runtime/Engine.h"
#include "engine/text/Font.h"
#include "game/app/AppData.h"
#include "game/localization/LocalizationManager.h"
#include "game/ui/HudWidgets.h"
#include "game/ui/LocalizedText.h"
#include "tests/support/GameRun.h"

using game::LocalizationManager;
using game::LocalizedText;

namespace {

class LocalizedTexts : public ::testing::Test {
protected:
    void SetUp() override {
        run.content.writeRaw("English.xml", R"(<Language ID="10"><T key="Title">Level {NUMBER}</T><T key="Play">Play</T></Language>)");
        run.content.writeRaw("Portuguese.xml", R"(<Language ID="28"><T key="Title">Nível {NUMBER}</T><T key="Play">Jogar</T></Language>)");
        run.content.write("Manager", R"({"type": "LocalizationManager", "fields": {"localizationFiles": [
            {"asset": "English.xml"}, {"asset": "Portuguese.xml"}]}})");
        run.registry({"Manager"});
        run.boot();
    }
    // A text element on an object that is not yet in play: its start hook has not run.
    LocalizedText* text(const std::string& key = "") {
        auto* t = run.engine().createObject("Text")->addComponent<LocalizedText>();
        t->localeKey = key;
        return t;
    }
    // Start hooks run inside a step, so a fresh element stays unstarted until this is called.
    void frame() { run.engine().step(1.0 / 60); }
    GameRun run;
};

TEST_F(LocalizedTexts, StartShowsTheTranslationAndRegistersOnce) {
    LocalizedText* t = text("Play");
    EXPECT_TRUE(t->WithLocale);
    EXPECT_FALSE(t->isInitialized());
    frame();
    EXPECT_EQ(t->text, "Play");
    EXPECT_EQ(LocalizationManager::liveTextCount(), 1u);
    LocalizationManager::SetLanguageId(28);
    EXPECT_EQ(t->text, "Jogar");
}

TEST_F(LocalizedTexts, ChangeKeyBeforeStartShowsAtOnceAndTheStartDoesNotRegisterAgain) {
    LocalizedText* t = text();
    // Registers the element straight away; the later start must notice that, or the live count
    // would become 2.
    t->ChangeKey("Play");
    EXPECT_EQ(t->text, "Play");
    frame();
    EXPECT_EQ(LocalizationManager::liveTextCount(), 1u);
}

TEST_F(LocalizedTexts, ATransformStaysAttachedAndSeesEveryLaterLookup) {
    LocalizedText* t = text();
    t->ChangeKey("Title", [](const std::string& s) { return game::replaceToken(s, "{NUMBER}", "3"); });
    EXPECT_EQ(t->text, "Level 3");
    // No transform is passed here, and the earlier one stays in place. "Undefined" contains no
    // {NUMBER}, so the replacement leaves it as it is.
    t->ChangeKey("Missing");
    EXPECT_EQ(t->text, "Undefined") << "the transform is kept and runs on the fallback text too";
    t->ChangeKey("Title");
    // The refresh applies the kept transform to the new translation: "Nível {NUMBER}" becomes
    // "Nível 3".
    LocalizationManager::SetLanguageId(28);
    EXPECT_EQ(t->text, "Nível 3");
}

TEST_F(LocalizedTexts, WritingTheKeyShowsNothingUntilTheNextRefresh) {
    LocalizedText* t = text("Play");
    frame();
    // Only stores the key. The text changes with UpdateText(), and since no transform is attached
    // the placeholder is shown as written.
    t->LocaleKey("Title");
    EXPECT_EQ(t->text, "Play");
    t->UpdateText();
    EXPECT_EQ(t->text, "Level {NUMBER}");
}

TEST_F(LocalizedTexts, WithoutLocaleTheElementIsAPlainText) {
    LocalizedText* t = text("Play");
    // Switched off before the first frame, so neither ChangeKey nor the start hook looks anything
    // up or registers the element.
    t->WithLocale = false;
    t->ChangeKey("Title");
    frame();
    EXPECT_EQ(t->LocaleKey(), "Play") << "the key is not stored either";
    EXPECT_EQ(t->text, "");
    EXPECT_EQ(LocalizationManager::liveTextCount(), 0u);
}

TEST_F(LocalizedTexts, OutsidePlayTheStartHookLeavesTheElementAlone) {
    engine::Application::settings().isPlaying = false;
    LocalizedText* t = text("Play");
    frame();
    EXPECT_FALSE(t->isInitialized());
    // The settings are static and outlive this test, so the flag is put back for whatever runs
    // next.
    engine::Application::settings().isPlaying = true;
}

TEST_F(LocalizedTexts, DestroyingUnregistersAndANeverStartedElementLeavesTheRegistryAlone) {
    LocalizedText* live = text("Play");
    LocalizedText* idle = text("Play");
    // Deactivated before the first frame, so its start hook does not run and only the other
    // element is counted.
    idle->object().setActive(false);
    frame();
    EXPECT_EQ(LocalizationManager::liveTextCount(), 1u);
    // Removing an element that was not registered must leave the count at 1 rather than take away
    // the live one. The count is read after a further frame.
    engine::destroy(&idle->object());
    frame();
    EXPECT_EQ(LocalizationManager::liveTextCount(), 1u);
    engine::destroy(&live->object());
    frame();
    EXPECT_EQ(LocalizationManager::liveTextCount(), 0u);
    LocalizationManager::SetLanguageId(28);  // nothing left to refresh, nothing dangling
}

// A damaged translation is shown as typed, with the replacement glyph where the font has no glyph.
TEST_F(LocalizedTexts, UnbalancedMarkupAndCharactersTheFontLacksAreShownNotFatal) {
    LocalizedText* t = text("Play");
    frame();
    // Once decoded, the value is "<b>A <i " followed by one Chinese character. The complete <b> is
    // consumed as markup even without its closing tag, while "<i " has no closing bracket and
    // remains text.
    auto doc = LocalizationManager::ParseDocument("<Language ID=\"10\"><T key=\"k\">&lt;b&gt;A &lt;i \xE6\xBC\xA2</T></Language>", "x");
    ASSERT_TRUE(doc);
    t->setText(doc->TextKeyValueList.at(0).value);
    t->ForceMeshUpdate();
    EXPECT_EQ(t->shownText(), "A <i \xE6\xBC\xA2");
    // A precondition of the checks below: with a font that had this glyph, they would say nothing
    // about the replacement.
    ASSERT_FALSE(t->face()->hasGlyph(U'\u6F22'));
    const auto& info = t->textInfo();
    // The six are A, space, <, i, space and the Chinese character; the consumed tag does not
    // count.
    ASSERT_EQ(info.characterCount, 6);
    const auto& last = info.characterInfo.back();
    EXPECT_TRUE(last.isVisible) << "the missing character still draws, as the replacement glyph";
    EXPECT_GT(last.topRight.x, last.bottomLeft.x);
}

TEST_F(LocalizedTexts, TheLevelStartTitleShowsTheStoredLevel) {
    game::AppData::User()->Level.Value(7);
    engine::SceneObject* o = run.engine().createObject("Start");
    // Kept inactive while it is assembled, so that LevelNumber and the key are set before the
    // canvas's activation hooks use them.
    o->setActive(false);
    auto* title = o->addComponent<LocalizedText>();
    title->localeKey = "Title";
    o->addComponent<game::StartLevelCanvas>()->LevelNumber = title;
    // The title is filled during activation itself; no frame is stepped before it is checked.
    o->setActive(true);
    EXPECT_EQ(title->text, "Level 7");
    // Storing a level does not touch the title. The language switch triggers the new lookup, and
    // that reads 8.
    game::AppData::User()->Level.Value(8);
    LocalizationManager::SetLanguageId(28);
    EXPECT_EQ(title->text, "Nível 8") << "the level is read each time the text is looked up";
}

}  // namespace

/*
 * Runs the content check over whole folders and looks at the schemas built from the registered
 * types. The first test expects the shipped and test folders to load without errors, the second
 * builds a folder with known mistakes and expects each to be reported with its place, and the
 * third reads type and field details back from the schemas. All of them rely on the game's types
 * being registered first, which the fixture does before each test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/data/Schema.h"
#include "engine/runtime/ContentCheck.h"
#include "engine/runtime/Engine.h"
#include "game/GameModule.h"
#include "tests/support/TempContent.h"

using ::testing::AllOf;
using ::testing::HasSubstr;

namespace {
// Found relative to the test content folder, two levels up, so moving either folder breaks this
// path.
const std::string kGameContent = std::string(TEST_CONTENT_DIR) + "/../../content";
}

class ContentFolders : public ::testing::Test {
protected:
    void SetUp() override { game::registerGameModule(); }
};

// The folders that ship must load file by file, not only along the paths one run happens to take.
TEST_F(ContentFolders, TheGameAndTestContentLoadCleanly) {
    for (const std::string& dir : {kGameContent, std::string(TEST_CONTENT_DIR)}) {
        engine::Engine eng(engine::EngineOptions{dir});
        const auto result = engine::ContentCheck::run(dir);
        // A wrong or empty folder would also give no errors, so a minimum number of files shows
        // that something was really checked.
        EXPECT_GT(result.files, 5u) << dir;
        EXPECT_THAT(result.errors, ::testing::IsEmpty()) << dir;
    }
}

TEST_F(ContentFolders, EveryBadFileIsReportedWithItsPlaceAndGoodOnesAreNot) {
    TempContent c;
    c.write("Project", R"({"productName": "T", "scenes": ["Main"]})");
    c.write("Events/Good", R"({"type": "GameEvent"})");
    c.write("Events/Typo", R"({"type": "GameEvent", "fields": {"CallOnSceneLoadd": true}})");
    c.write("Events/Unknown", R"({"type": "Nope"})");
    c.write("Broken", R"({"type": "GameEvent", )");
    // The listener itself is well formed; its mistake is pointing at an asset that has no file.
    c.write("Scenes/Main", R"({"objects": [{"id": "a", "components": [{"type": "GameEventListener",
        "fields": {"Event": {"asset": "Events/Missing"}}}]}]})");
    c.write("Templates/Box", R"({"name": "Box", "components": [{"type": "Drawable", "fields": {"mesh": "Cone"}}]})");
    engine::Engine eng(engine::EngineOptions{c.dir()});

    const auto result = engine::ContentCheck::run(c.dir());
    // All seven files count, good or bad. Project and Events/Good are in order, which leaves five
    // errors.
    EXPECT_EQ(result.files, 7u);
    // Stops the test if the number differs, since the checks below index up to errors[4].
    ASSERT_EQ(result.errors.size(), 5u) << ::testing::PrintToString(result.errors);
    // Sorted by path: Broken, Events/Typo, Events/Unknown, Scenes/Main, Templates/Box.
    EXPECT_THAT(result.errors[0], AllOf(HasSubstr("Broken.json"), HasSubstr("line 1")));
    EXPECT_THAT(result.errors[1], AllOf(HasSubstr("Events/Typo.json: /fields/CallOnSceneLoadd"), HasSubstr("unknown field")));
    EXPECT_THAT(result.errors[2], AllOf(HasSubstr("Events/Unknown.json: /type"), HasSubstr("Nope")));
    // The place is a path into the JSON with indices from zero: the first component of the first
    // object, then its Event field.
    EXPECT_THAT(result.errors[3], HasSubstr("Scenes/Main.json: /objects/0/components/0/fields/Event: no asset \"Events/Missing\""));
    EXPECT_THAT(result.errors[4], AllOf(HasSubstr("Templates/Box.json: /components/0/fields/mesh"), HasSubstr("Cone")));
}

TEST_F(ContentFolders, SchemasCarryTheTypesAndTheirFieldMetadata) {
    const auto assets = engine::contentSchema(engine::SchemaKind::Asset);
    const engine::Json* appConfig = nullptr;
    std::vector<std::string> names;
    for (const auto& entry : assets["oneOf"]) {
        names.push_back(entry["properties"]["type"]["const"]);
        // Points into assets, which must therefore stay alive and unchanged while appConfig is
        // used.
        if (names.back() == "AppConfig") appConfig = &entry;
    }
    // A superset check, so that registering another type does not break this test.
    EXPECT_THAT(names, ::testing::IsSupersetOf({"AppConfig", "GameEvent", "SharedInt", "Storage", "ReloadScene"}));
    EXPECT_THAT(names, ::testing::Not(::testing::Contains("Asset"))) << "abstract bases are not files of their own";
    ASSERT_NE(appConfig, nullptr);
    const auto& level = (*appConfig)["properties"]["fields"]["properties"]["DebugLevel"];
    EXPECT_EQ(level["title"], "Level");
    EXPECT_EQ(level["minimum"], 1.0);
    // Holds the name of another field: DebugLevel is shown depending on OverrideLevel.
    EXPECT_EQ(level["x-showIf"], "OverrideLevel");
    EXPECT_EQ(level["x-box"], "Game");

    const auto scene = engine::contentSchema(engine::SchemaKind::Scene);
    // In JSON Schema this makes a misspelled member at the top of a scene an error instead of
    // letting it pass unnoticed.
    EXPECT_EQ(scene["additionalProperties"], false);
    EXPECT_TRUE(scene["$defs"].contains("sceneObject"));
    EXPECT_THAT(engine::describeType(*engine::TypeRegistry::find("GameEventListener")),
                AllOf(HasSubstr("millisecondsDelay"), HasSubstr("shown while WithDelayedResponse"),
                      HasSubstr("OnEventRaised()")));
}

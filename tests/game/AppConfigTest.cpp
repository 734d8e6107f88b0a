/*
 * Checks the defaults of the application configuration and what loading it does to the global
 * application settings and the preference store. Some tests call Load on a configuration made in
 * code, which isolates its effects. Others write the configuration as a JSON asset and take it
 * through an engine start or boot, which covers reading the fields and reporting errors against
 * the asset. The settings are global, so cases that share a test reset them before setting their
 * own starting values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Error.h"
#include "engine/prefs/PrefStore.h"
#include "game/app/AppConfig.h"
#include "tests/support/GameRun.h"

using engine::Application;
using engine::ScreenOrientation;
using game::AppConfig;

namespace {

class AppConfigTest : public ::testing::Test {
protected:
    GameRun run;
    // The tests go on using this reference after Application::reset(), so a reset has to change
    // the settings in place and not replace the object.
    engine::ApplicationSettings& app = Application::settings();
};

TEST_F(AppConfigTest, ANewAssetAndAnAssetWithNoFieldsCarryTheDefaults) {
    // An asset with no fields object at all must read as valid and leave each checked member at
    // its default.
    run.content.write("Plain", R"({"type": "AppConfig"})");
    const AppConfig made;
    const AppConfig* loaded = run.start().assets().load<AppConfig>("Plain");
    // The same checks run on both, so a default that differed between construction and loading
    // would show up.
    for (const AppConfig* c : {&made, loaded}) {
        EXPECT_FALSE(c->creativeMode);
        EXPECT_FALSE(c->deleteAllData);
        EXPECT_FALSE(c->OverrideLevel);
        EXPECT_EQ(c->DebugLevel, 1);
        EXPECT_EQ(c->facebookAppId, "123456789");
        EXPECT_EQ(c->screenOrientation, ScreenOrientation::Portrait);
        EXPECT_EQ(c->targetFrameRate, 30);
        EXPECT_EQ(static_cast<int>(c->logType), 7);
        EXPECT_EQ(c->priority(), 0);
        // The interface is looked for at run time, so dropping it from the class would fail here
        // even if the fields stayed right.
        EXPECT_NE(dynamic_cast<const game::ILoadableBeforeScene*>(c), nullptr);
    }
}

TEST_F(AppConfigTest, LoadAppliesOrientationAndFrameRateAndOnlyCreativeModeTouchesQuality) {
    struct Case {
        const char* name;
        bool creative;
        int frameRate;
        ScreenOrientation orientation;
        int wantFrameRate, wantQuality;
        bool wantExpensive;
    } cases[] = {
        {"defaults", false, 30, ScreenOrientation::Portrait, 30, 2, false},
        {"own frame rate", false, 45, ScreenOrientation::LandscapeLeft, 45, 2, false},
        {"creative", true, 45, ScreenOrientation::PortraitUpsideDown, 3000, 5, true},
        {"creative ignores a low rate", true, 10, ScreenOrientation::AutoRotation, 3000, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Application::reset();
        app.qualityLevel = 2;
        // No case asks for this orientation, and no case wants the untouched frame rate, so a Load
        // that applied nothing would fail in each of them.
        app.orientation = ScreenOrientation::LandscapeRight;
        AppConfig config;
        config.creativeMode = c.creative;
        config.targetFrameRate = c.frameRate;
        config.screenOrientation = c.orientation;
        config.Load();
        EXPECT_EQ(app.orientation, c.orientation);
        // Creative mode puts 3000 in place of the configured rate, whether that was 45 or 10.
        EXPECT_EQ(app.targetFrameRate, c.wantFrameRate);
        EXPECT_EQ(app.qualityLevel, c.wantQuality);
        EXPECT_EQ(app.expensiveQualityChangesApplied, c.wantExpensive);
    }
}

TEST_F(AppConfigTest, DeleteAllDataWipesEveryStoredValueAndOtherwiseLeavesThemAlone) {
    auto& store = engine::Prefs::store();
    // The pass without a wipe goes first and leaves three entries; the second pass writes the same
    // three keys again, so the count falls from 3 to 0 through the wipe alone.
    for (bool wipe : {false, true}) {
        SCOPED_TRACE(wipe);
        store.setInt("User_Level", 9);
        store.setString("Ads_StartDate", "01/02/2024 03:04:05");
        // A key outside the game's own names shows that the wipe clears the whole store and not
        // just known entries.
        store.setString("somebody else's", "x");
        AppConfig config;
        config.deleteAllData = wipe;
        config.Load();
        EXPECT_EQ(store.entries().size(), wipe ? 0u : 3u);
    }
}

// Creative mode asks for quality index 5; a project with fewer than six levels is a configuration
// error that names the asset, and leaves quality and frame rate as they were.
TEST_F(AppConfigTest, CreativeModeNeedsSixQualityLevels) {
    run.content.write("AppConfig", R"({"type": "AppConfig", "fields": {"creativeMode": true}})");
    run.registry({"AppConfig"});
    // The values sit on both sides of the limit: index 5 does not exist with 5 levels and is the
    // last one with 6. Zero levels must give the same error and not a special case.
    for (std::size_t levels : {0u, 1u, 5u, 6u, 8u}) {
        SCOPED_TRACE(levels);
        Application::reset();
        app.qualityLevels.assign(levels, "level");
        app.qualityLevel = 0;
        auto& engine = run.start();
        if (levels >= 6) {
            engine.boot("Main");
            EXPECT_EQ(app.qualityLevel, 5);
            EXPECT_EQ(app.targetFrameRate, 3000);
        } else {
            try {
                engine.boot("Main");
                // Reaching this line means nothing was thrown. The failure is recorded without
                // leaving the loop, so the remaining level counts still run.
                ADD_FAILURE() << "creative mode went through";
            } catch (const engine::Error& e) {
                EXPECT_EQ(e.file(), run.content.dir() + "/AppConfig.json");
                // The error names the field by its path in the JSON, so a reader can find the
                // setting that asked for too much.
                EXPECT_EQ(e.place(), "/fields/creativeMode");
                EXPECT_NE(e.bare().find("has " + std::to_string(levels) + " quality levels"), std::string::npos)
                    << e.what();
            }
            // The level count has to be checked before quality or frame rate is assigned, or a
            // failed boot would leave one of them changed; -1 is the frame rate after a reset.
            EXPECT_EQ(app.qualityLevel, 0);
            EXPECT_EQ(app.targetFrameRate, -1);
        }
        // Ends this run so that the next level count starts with an engine of its own.
        run.stop();
    }
}

}  // namespace

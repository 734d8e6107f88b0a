/*
 * Checks the ad and analytics service assets and the Analytics scene component. The fixture writes
 * the assets and the registry but doesn't boot: a test first chooses its scene with scene(), and
 * the platform if it matters, and then calls run.boot(). Reward lists are followed through
 * Recorder components, whose shared log shows who was called and in what order, while the social
 * SDK's activation count shows what pause and resume do.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/runtime/ApplicationPause.h"
#include "engine/runtime/Dump.h"
#include "engine/sdk/Sdk.h"
#include "game/loader/Storage.h"
#include "game/services/AppAdsSdk.h"
#include "game/services/AppAnalyticsSdk.h"
#include "tests/support/GameRun.h"
#include "tests/support/Recorder.h"

using game::AppAdsSdk;
using game::AppAnalyticsSdk;

namespace {
class Services : public ::testing::Test {
protected:
    void SetUp() override {
        Recorder::registerType();
        // The log is shared between Recorder objects and outlives a test, so earlier entries have
        // to go.
        Recorder::log().clear();
        run.content.write("AppConfig", R"({"type": "AppConfig", "fields": {"logType": 7, "targetFrameRate": 30}})");
        run.content.write("Ads", R"({"type": "AppAdsSdk"})");
        run.content.write("Analytics", R"({"type": "AppAnalyticsSdk"})");
        run.registry({"AppConfig", "Ads", "Analytics"});
    }
    void scene(bool withAnalytics, bool withRewardTargets = true) {
        std::string objects = withRewardTargets
                                  ? R"({"id": "a", "name": "A", "components": [{"type": "Recorder"}]},
                                       {"id": "b", "name": "B", "components": [{"type": "Recorder"}]})"
                                  : "";
        // The comma is added only after other objects, since a leading one would break the JSON
        // array.
        if (withAnalytics) objects += std::string(objects.empty() ? "" : ",") + R"({"name": "Sdk", "components": [{"type": "Analytics"}]})";
        run.content.write("Scenes/Main", "{\"objects\": [" + objects + "]}");
    }
    GameRun run;
};
}  // namespace

TEST_F(Services, RewardResultsCallTheirListsInOrderAndEmptyHooksChangeNothing) {
    // Reward lists live on an asset but point at scene objects: build them in code here.
    scene(false);
    run.boot();
    auto* ads = game::Storage::Get<AppAdsSdk>();
    ASSERT_NE(ads, nullptr);
    // Drops anything the recorders logged during boot, so the check below sees just the reward
    // calls.
    Recorder::log().clear();
    ads->OnRewardSuccess();
    ads->OnRewardFailed();
    EXPECT_TRUE(Recorder::log().empty());

    engine::SceneObject* a = nullptr;
    engine::SceneObject* b = nullptr;
    // Any name but "A" lands in b, which works because scene(false) makes just A and B.
    run.engine().forEachObject([&](engine::SceneObject& o) { (o.name() == "A" ? a : b) = &o; });
    // B is added before A, against the scene's order, to show that calls follow the list.
    ads->ResponseSuccess.add(b->getComponent<Recorder>(), "Ping");
    ads->ResponseSuccess.add(a->getComponent<Recorder>(), "Ping");
    ads->ResponseFailed.add(a->getComponent<Recorder>(), "Ping");
    ads->OnRewardSuccess();
    EXPECT_EQ(Recorder::log(), (std::vector<std::string>{"B.ping", "A.ping"}));

    bool called = false;
    ads->onRewardedVideoAdRewardedEvent += [&] { called = true; };
    // The dump and the log capture start after the lists are filled, so a trace left by the calls
    // below would show as a difference or as a log line.
    const auto before = engine::dumpRun(run.engine());
    engine::LogCapture log;
    ads->ShowInterstitial("level_end");
    ads->ShowReward("boost");
    ads->ShowBanner();
    ads->LoadBanner();
    ads->HideBanner();
    auto* analytics = game::Storage::Get<AppAnalyticsSdk>();
    analytics->MainMenuLoaded();
    analytics->GameplayStarted();
    analytics->LevelStarted();
    analytics->LevelFailed();
    analytics->LevelCompleted();
    analytics->PauseGameplay();
    analytics->Happytime();
    analytics->TrackDesignerEvent("x");
    analytics->SuggestedRewardedAd("p");
    analytics->SuggestedRewardedAdTriggered("p");
    analytics->InviteLink();
    analytics->ParseInviteLink();
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(engine::dumpRun(run.engine()), before);
    EXPECT_FALSE(called);

    ads->Test();
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].message, "ResponseSuccess invoked");
    EXPECT_EQ(log.lines()[0].severity, engine::LogSeverity::Info);
}

TEST_F(Services, LoadingTheAnalyticsHooksStartsTheAnalyticsSdk) {
    // The scene has no objects at all: loading the registry's service is enough to start the SDK.
    scene(false, false);
    run.boot();
    EXPECT_TRUE(run.engine().subsystem<engine::AnalyticsSdk>()->isInitialized());
}

TEST_F(Services, ActivationIsReportedOnceTheSocialSdkIsUpAndAgainOnEveryResume) {
    scene(true, false);
    run.boot();
    auto* social = run.engine().subsystem<engine::SocialSdk>();
    // A resume while the SDK is still starting reports nothing.
    engine::ApplicationPause::raise(true);
    engine::ApplicationPause::raise(false);
    EXPECT_EQ(social->activations(), 0);
    // The SDK comes up within these two steps; activation is then reported once, and the earlier
    // resume adds nothing to the count.
    run.engine().step(0.02);
    run.engine().step(0.02);
    EXPECT_TRUE(social->IsInitialized());
    EXPECT_EQ(social->activations(), 1);
    engine::ApplicationPause::raise(true);
    EXPECT_EQ(social->activations(), 1);
    engine::ApplicationPause::raise(false);
    EXPECT_EQ(social->activations(), 2);
    EXPECT_EQ(engine::Application::settings().targetFrameRate, 30);
}

TEST_F(Services, OnAnIPhoneTheAnalyticsComponentAsksForSixtyFramesPerSecond) {
    // Has to be set before boot, during which the component asks for its frame rate; its 60
    // replaces the 30 from AppConfig.
    engine::Application::settings().platform = engine::RuntimePlatform::IPhone;
    scene(true, false);
    run.boot();
    EXPECT_EQ(engine::Application::settings().targetFrameRate, 60);
}

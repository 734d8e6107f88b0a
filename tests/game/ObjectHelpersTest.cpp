/*
 * Checks the small helpers built around scene objects: paths, delayed calls, adding a component
 * with an initialiser, bounds, enum names, rectangle edges and the singleton lookup. Most tests
 * share a fixture that owns one engine and one scene and moves game time only through explicit
 * steps, so timing results are exact. The singleton test builds two engines one after the other,
 * because its subject is a cached pointer that outlasts the first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Error.h"
#include "engine/render/Drawable.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Time.h"
#include "engine/ui/UiRect.h"
#include "game/GameModule.h"
#include "game/app/AppUtils.h"
#include "game/app/EnumExtensions.h"
#include "game/app/SceneObjectExtensions.h"
#include "game/app/Singleton.h"
#include "game/app/UIRectExtensions.h"
#include "game/events/CallGameEvent.h"
#include "tests/support/Recorder.h"
#include "tests/support/TempContent.h"

using engine::Bounds;
using engine::SceneObject;
using engine::Vec3;
using Log = std::vector<std::string>;

namespace {

// Has no behaviour of its own; it serves as the component that owns a delayed call.
struct Plain : engine::Component {};

// Remembers what its created hook saw of a field that an initialiser sets.
struct SeesInit : engine::Component {
    int value = 0;
    // Empty until the created hook runs, which keeps "not created yet" apart from "created with
    // value 0".
    std::optional<int> seenWhenCreated;
    void onCreated() override { seenWhenCreated = value; }
};

struct Boss : game::Singleton<Boss> {};

class ObjectHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        game::registerGameModule();
        Recorder::log().clear();
    }
    // Adding 0.5 rounds to the nearest number of steps. In doubles 0.3 / 0.1 comes out just below
    // 3, and a plain cast would run two steps instead of three.
    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / 0.1 + 0.5); ++i) engine.step(0.1);
    }
    TempContent content;
    engine::Engine engine{engine::EngineOptions{content.dir()}};
    engine::Scene& scene = engine.createScene("Test");
};

// Compares with a small tolerance on each axis, since the boxes are computed in floats.
void expectBox(const Bounds& b, Vec3 center, Vec3 size, const std::string& what) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(b.center[i], center[i], 1e-5f) << what << ", centre axis " << i;
        EXPECT_NEAR(b.size[i], size[i], 1e-5f) << what << ", size axis " << i;
    }
}

}  // namespace

TEST_F(ObjectHelpers, FullPathNamesEveryAncestorRootFirst) {
    SceneObject* root = engine.createObject("Root");
    SceneObject* child = engine.createObject("Child", root);
    SceneObject* leaf = engine.createObject("Leaf", child);
    EXPECT_EQ(game::FullPath(*root), "/Root");
    EXPECT_EQ(game::FullPath(*child), "/Root/Child");
    EXPECT_EQ(game::FullPath(*leaf), "/Root/Child/Leaf");
}

TEST_F(ObjectHelpers, CallWithDelayCallsOnceAfterTheDelayInGameTime) {
    auto* c = engine.createObject("A")->addComponent<Plain>();
    int calls = 0;
    game::CallWithDelay(*c, 0.5f, [&] { ++calls; });
    // Four steps of 0.1 s stay below the delay, and the fifth reaches 0.5 s. The further second
    // shows that the call does not repeat.
    run(0.4);
    EXPECT_EQ(calls, 0);
    run(0.1);
    EXPECT_EQ(calls, 1);
    run(1);
    EXPECT_EQ(calls, 1);
}

TEST_F(ObjectHelpers, CallWithDelayLandsOnTheFrameItsDelayReaches) {
    // 0.1 s at 60 frames per second is six frames; the float widened bit for bit made it seven.
    auto* c = engine.createObject("A")->addComponent<Plain>();
    // Starts at -1 so that a callback which did not run cannot pass for one on frame 0.
    long long calledOn = -1;
    const long long start = engine::Time::frameCount();
    game::CallWithDelay(*c, 0.1f, [&] { calledOn = engine::Time::frameCount() - start; });
    for (int i = 0; i < 10; ++i) engine.step(1.0 / 60.0);
    EXPECT_EQ(calledOn, 6);
}

TEST_F(ObjectHelpers, CallWithDelayIsDroppedWhenItsObjectOrComponentGoesAway) {
    // Each case interrupts a pending call in its own way, and all of them must end with no call
    // made. Switching the object straight back on does not revive the call.
    struct Case {
        const char* name;
        bool activeAtCall;
        std::function<void(SceneObject&, Plain&)> meanwhile;
    };
    const Case cases[] = {
        {"inactive at the call", false, [](SceneObject&, Plain&) {}},
        {"deactivated and reactivated", true, [](SceneObject& o, Plain&) { o.setActive(false); o.setActive(true); }},
        {"parent deactivated", true, [](SceneObject& o, Plain&) { o.parent()->setActive(false); }},
        {"component destroyed", true, [this](SceneObject&, Plain& p) { engine.destroy(&p); }},
    };
    for (const Case& c : cases) {
        SceneObject* parent = engine.createObject("Parent");
        SceneObject* o = engine.createObject("A", parent);
        auto* p = o->addComponent<Plain>();
        // Only the first case is inactive here, so its call is refused at the outset; the
        // reactivation after the request must not bring it back.
        o->setActive(c.activeAtCall);
        int calls = 0;
        game::CallWithDelay(*p, 0.3f, [&] { ++calls; });
        o->setActive(true);
        // One step of 0.1 s leaves the 0.3 s delay pending, so the interruption really hits a
        // waiting call. The full second afterwards is ample time for it to fire if it had
        // survived.
        run(0.1);
        c.meanwhile(*o, *p);
        run(1);
        EXPECT_EQ(calls, 0) << c.name;
        // Removes this case's objects, and the step lets that finish before the next case creates
        // its own.
        engine.destroy(parent);
        engine.step(0.1);
    }
}

TEST_F(ObjectHelpers, AddComponentWithInitRunsTheInitialiserBeforeTheCreatedHook) {
    SceneObject* o = engine.createObject("O");
    o->addComponent<Recorder>();
    // Adding the recorder may already have logged lines; only those caused by the helper are
    // wanted.
    Recorder::log().clear();
    // The helper switches the object off, adds the component, runs the initialiser and switches it
    // on again. Being off is what holds the created hook back until value is 7, and it is also why
    // the recorder logs a disable and an enable.
    auto* c = game::AddComponentWithInit<SeesInit>(*o, [](SeesInit& s) { s.value = 7; });
    EXPECT_EQ(c->seenWhenCreated, 7);
    EXPECT_TRUE(c->isActiveAndEnabled());
    EXPECT_TRUE(o->activeSelf());
    EXPECT_EQ(Recorder::log(), (Log{"O.disabled", "O.enabled"})) << "the other components see the switch-off";

    auto* plain = game::AddComponentWithInit<SeesInit>(*o);
    EXPECT_EQ(plain->seenWhenCreated, 0) << "the initialiser may be left out";
}

TEST_F(ObjectHelpers, AddComponentWithInitLeavesAnInactiveObjectInactive) {
    SceneObject* o = engine.createObject("O");
    o->setActive(false);
    // The object was already off, so the helper must not switch it on afterwards. The initialiser
    // has run, but the created hook waits for the activation below and then sees 3.
    auto* c = game::AddComponentWithInit<SeesInit>(*o, [](SeesInit& s) { s.value = 3; });
    EXPECT_FALSE(o->activeSelf());
    EXPECT_FALSE(c->wasCreated());
    o->setActive(true);
    EXPECT_EQ(c->seenWhenCreated, 3);
}

TEST_F(ObjectHelpers, GetBoundsEnclosesEnabledDrawablesOfActiveObjectsOnly) {
    SceneObject* root = engine.createObject("Root");
    root->setLocalPosition({10, 0, 0});
    root->addComponent<engine::Drawable>();
    // A drawable's box is one unit wide here. If the union began with an empty box at the origin,
    // it would reach from 0 to 10.5 on the x axis.
    expectBox(game::AppUtils::GetBounds(*root), {10, 0, 0}, {1, 1, 1}, "one box, away from the origin");

    SceneObject* right = engine.createObject("Right", root);
    right->setLocalPosition({2, 0, 0});
    right->addComponent<engine::Drawable>();
    SceneObject* off = engine.createObject("Off", root);
    off->setLocalPosition({-40, 0, 0});
    off->addComponent<engine::Drawable>()->setEnabled(false);
    SceneObject* hidden = engine.createObject("Hidden", root);
    hidden->setLocalPosition({0, 40, 0});
    hidden->addComponent<engine::Drawable>();
    hidden->setActive(false);
    // The two boxes that count span 9.5 to 10.5 and 11.5 to 12.5 on x. Together they run from 9.5
    // to 12.5, which is centre 11 and size 3.
    expectBox(game::AppUtils::GetBounds(*root), {11, 0, 0}, {3, 1, 1}, "a disabled and a hidden box left out");
}

TEST_F(ObjectHelpers, GetBoundsWithNothingToMeasureIsTheEmptyBoxAtTheOrigin) {
    SceneObject* bare = engine.createObject("Bare");
    // Placed away from the origin, so the expected zero centre cannot be the object's own
    // position.
    bare->setLocalPosition({5, 5, 5});
    SceneObject* disabledOnly = engine.createObject("DisabledOnly");
    disabledOnly->setLocalPosition({5, 5, 5});
    disabledOnly->addComponent<engine::Drawable>()->setEnabled(false);
    for (SceneObject* o : {bare, disabledOnly})
        expectBox(game::AppUtils::GetBounds(*o), {0, 0, 0}, {0, 0, 0}, o->name());
}

TEST_F(ObjectHelpers, GetBoundsMeasuresATemplateOutsideTheScene) {
    content.write("Templates/Segment", R"({"id": "root", "name": "Segment", "children": [
        {"id": "kid", "name": "Kid", "transform": {"position": [0, 0, 4]}, "components": [{"type": "Drawable"}]}]})");
    // The template is an asset and not part of the scene, yet its drawables must count. The root
    // has none, so the box is the child's alone, at z 4.
    SceneObject* templ = engine.assets().loadTemplate("Templates/Segment");
    expectBox(game::AppUtils::GetBounds(*templ), {0, 0, 4}, {1, 1, 1}, "template");
}

TEST_F(ObjectHelpers, EnumNamesComeFromTheRegistration) {
    using game::CallGameEvent;
    using game::EnumExtensions;
    EXPECT_EQ(EnumExtensions::Name(CallGameEvent::CallOn::Enabled), "Enabled");
    EXPECT_EQ(EnumExtensions::Name(engine::HideFlags::HideAndDontSave), "HideAndDontSave");
    // The value 3 has no registered name of its own, so the result is empty rather than a joined
    // list of names.
    EXPECT_EQ(EnumExtensions::Name(static_cast<engine::HideFlags>(3)), std::nullopt) << "a combination of flags";
    EXPECT_EQ(EnumExtensions::Name(static_cast<CallGameEvent::CallOn>(42)), std::nullopt);
    enum class NeverRegistered { Value };
    // An unknown value of a registered enum gives no name, but an enum type that was not
    // registered at all is an error.
    EXPECT_THROW(EnumExtensions::Name(NeverRegistered::Value), engine::Error);
}

// Left and bottom write offsetMin as given, while right and top write the negated value to
// offsetMax. An argument of 5 therefore gives -5 there: the setters take a distance inwards from
// the edge.
TEST_F(ObjectHelpers, UIRectEdgeSettersMoveOneEdgeEach) {
    struct Case {
        const char* name;
        void (*set)(engine::UiRect&, float);
        engine::Vec2 offsetMin, offsetMax;
    };
    const Case cases[] = {
        {"left", &game::AppUIRectExtensions::SetLeft, {5, 2}, {3, 4}},
        {"right", &game::AppUIRectExtensions::SetRight, {1, 2}, {-5, 4}},
        {"top", &game::AppUIRectExtensions::SetTop, {1, 2}, {3, -5}},
        {"bottom", &game::AppUIRectExtensions::SetBottom, {1, 5}, {3, 4}},
    };
    auto* rect = engine.createObject("Rect")->addComponent<engine::UiRect>();
    for (const Case& c : cases) {
        // Both offsets are reset for each case, so a setter that moved a second edge would show up
        // in the comparison.
        rect->offsetMin = {1, 2};
        rect->offsetMax = {3, 4};
        c.set(*rect, 5);
        EXPECT_EQ(rect->offsetMin, c.offsetMin) << c.name;
        EXPECT_EQ(rect->offsetMax, c.offsetMax) << c.name;
    }
}

TEST(Singleton, InstanceFindsTheFirstLiveOneAndForgetsDestroyedOnes) {
    game::registerGameModule();
    TempContent content;
    {
        engine::Engine engine{engine::EngineOptions{content.dir()}};
        engine.createScene("Test");
        EXPECT_EQ(Boss::Instance(), nullptr);
        // Created first but disabled, so the search has to pass over it and return the enabled one
        // that follows.
        engine.createObject("Disabled")->addComponent<Boss>()->setEnabled(false);
        Boss* first = engine.createObject("First")->addComponent<Boss>();
        Boss* second = engine.createObject("Second")->addComponent<Boss>();
        EXPECT_EQ(Boss::Instance(), first);
        // Disabling matters only while searching; an instance already cached is returned without
        // that test.
        first->setEnabled(false);
        EXPECT_EQ(Boss::Instance(), first) << "the cached one stays until it is destroyed";
        engine.destroy(first);
        // The step lets the destruction finish; after it the lookup searches again and finds the
        // second one.
        engine.step(0.02);
        EXPECT_EQ(Boss::Instance(), second);
        // Left cached for the next engine, which must not see it.
    }
    // The first engine is gone by the end of the block above, along with the cached object, so
    // returning the old pointer here would hand out a dangling one.
    engine::Engine engine{engine::EngineOptions{content.dir()}};
    engine.createScene("Test");
    EXPECT_EQ(Boss::Instance(), nullptr);
}

/*
 * Steps an engine by hand and checks when component hooks run, in which order, and what remains
 * reachable after a destroy. Most tests attach a Recorder, whose hooks append lines such as
 * "A.start" to one static log, then compare that log with the exact sequence expected. Creation
 * and enabling show at once, starts and updates wait for a step, and destroys are carried out at
 * the end of one. The later tests cover fixed steps and the work the frame loop skips when nothing
 * has changed, which must never show in the results.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/EngineModule.h"
#include "engine/render/Drawable.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Time.h"
#include "tests/support/Recorder.h"
#include "tests/support/TempContent.h"

using namespace engine;
using Log = std::vector<std::string>;

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        registerEngineTypes();
        // Lets the JSON template below name Recorder as a component type.
        Recorder::registerType();
        // The log is static and would otherwise still hold the lines of the test before.
        Recorder::log().clear();
    }
    TempContent content;
    Engine engine{EngineOptions{content.dir()}};
    Scene& scene = engine.createScene("Test");
};

TEST_F(Lifecycle, HooksRunInOrderAndStartWaitsForTheFirstFrame) {
    SceneObject* a = engine.createObject("A");
    a->addComponent<Recorder>();
    // Both hooks have run by the time addComponent returns; only start waits for a frame.
    EXPECT_EQ(Recorder::log(), (Log{"A.created", "A.enabled"}));
    engine.step(0.02);
    engine.step(0.02);
    EXPECT_EQ(Recorder::log(), (Log{"A.created", "A.enabled", "A.start", "A.update", "A.update"}));
    Recorder::log().clear();
    engine.destroy(a);
    EXPECT_TRUE(Recorder::log().empty()) << "destroying waits for the end of the frame";
    engine.step(0.02);
    // The object still gets its update in the frame that destroys it, and is disabled before it is
    // destroyed.
    EXPECT_EQ(Recorder::log(), (Log{"A.update", "A.disabled", "A.destroyed"}));
}

TEST_F(Lifecycle, ActivationCascadesAndCreatedRunsOnlyOnce) {
    SceneObject* parent = engine.createObject("P");
    SceneObject* child = engine.createObject("C", parent);
    // Switched off before the component is added, so that the created hook has to wait for the
    // first activation.
    child->setActive(false);
    auto* r = child->addComponent<Recorder>();
    EXPECT_TRUE(Recorder::log().empty()) << "an inactive object's components are not created yet";
    child->setActive(true);
    parent->setActive(false);
    parent->setActive(true);
    r->setEnabled(false);
    r->setEnabled(true);
    // One created, then enabled and disabled in turn: the child's own activation, the parent going
    // off and on, the component going off and on. The hooks do not tell which of the three caused
    // them.
    EXPECT_EQ(Recorder::log(),
              (Log{"C.created", "C.enabled", "C.disabled", "C.enabled", "C.disabled", "C.enabled"}));
    EXPECT_TRUE(child->activeInHierarchy());
    // The child's own flag stays set while its parent is off; only the combined state changes.
    parent->setActive(false);
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
}

TEST_F(Lifecycle, ADisabledComponentIsCreatedButNeverStartedOrUpdated) {
    SceneObject* a = engine.createObject("A");
    auto* r = a->addComponent<Recorder>();
    // Disabled before any frame, so the step finds nothing to start or update.
    r->setEnabled(false);
    engine.step(0.02);
    EXPECT_EQ(Recorder::log(), (Log{"A.created", "A.enabled", "A.disabled"}));
    engine.destroy(a);
    engine.step(0.02);
    // A component that was created gets its destroyed hook even though it never started.
    EXPECT_EQ(Recorder::log().back(), "A.destroyed");
}

TEST_F(Lifecycle, RefsToDestroyedObjectsReadAsMissing) {
    SceneObject* a = engine.createObject("A");
    auto* r = a->addComponent<Recorder>();
    Ref<SceneObject> ra(a);
    Ref<Recorder> rr(r);
    // Destroys the component alone: its reference goes empty, while the object lives on with an
    // empty component list.
    engine.destroy(r);
    engine.step(0.02);
    EXPECT_FALSE(rr);
    EXPECT_TRUE(ra);
    EXPECT_EQ(a->components().size(), 0u);
    // The delay runs on frame time: 0.05 is short of 0.1, and 0.05 + 0.06 = 0.11 is past it.
    engine.destroy(a, 0.1);
    engine.step(0.05);
    EXPECT_TRUE(ra) << "a delayed destroy waits its time";
    engine.step(0.06);
    EXPECT_FALSE(ra);
    // A new object may reuse the slot; the old reference must not see it.
    SceneObject* b = engine.createObject("B");
    EXPECT_FALSE(ra);
    EXPECT_EQ(Ref<SceneObject>(b).get(), b);
}

TEST_F(Lifecycle, TemplatesStayDormantAndCopiesPointIntoThemselves) {
    // The root's recorder points at the child twice, once by a plain reference and once as a
    // callback target, so the copy has two kinds of link to redirect. The log shows the label
    // field in place of the object name.
    content.write("Templates/Pair", R"({"id": "root", "name": "Pair", "components": [
        {"type": "Recorder", "fields": {"label": "root", "other": {"object": "kid"},
            "onPing": [{"target": {"object": "kid", "component": "Recorder"}, "method": "Ping"}]}}],
      "children": [{"id": "kid", "name": "Kid", "transform": {"position": [0, 0, 2]},
                    "components": [{"type": "Recorder", "fields": {"label": "kid"}}]}]})");
    SceneObject* templ = engine.assets().loadTemplate("Templates/Pair");
    EXPECT_TRUE(Recorder::log().empty()) << "a template's hooks never run";
    // A template belongs to no scene, which keeps it out of the frame loop.
    EXPECT_EQ(templ->scene(), nullptr);

    // The given position replaces the root's, and the rotation is the identity, w first. The child
    // keeps its local (0, 0, 2) and so ends at (5, 0, 2).
    SceneObject* copy = engine.instantiate(*templ, Vec3(5, 0, 0), Quat(1, 0, 0, 0));
    EXPECT_EQ(copy->name(), "Pair(Clone)");
    EXPECT_EQ(Recorder::log(), (Log{"root.created", "root.enabled", "kid.created", "kid.enabled"}));
    auto* rootRec = copy->getComponent<Recorder>();
    SceneObject* kidCopy = copy->child(0);
    EXPECT_EQ(rootRec->other.get(), kidCopy) << "a reference inside the tree points to the copy";
    EXPECT_EQ(kidCopy->position(), Vec3(5, 0, 2));
    rootRec->onPing.invoke();
    EXPECT_EQ(kidCopy->getComponent<Recorder>()->pings, 1);
    // The template's own child must stay untouched; a callback still bound to it would count here
    // and not on the copy.
    EXPECT_EQ(templ->child(0)->getComponent<Recorder>()->pings, 0);
}

TEST_F(Lifecycle, CallbackListsPassArgumentsAndSkipDestroyedTargets) {
    SceneObject* a = engine.createObject("A");
    SceneObject* b = engine.createObject("B");
    auto* ra = a->addComponent<Recorder>();
    auto* rb = b->addComponent<Recorder>();
    Recorder::log().clear();
    CallbackList<int> list;
    list.add(ra, "PingWith");
    // A value given when adding wins over the one passed to invoke: B receives 7 although the list
    // is invoked with 3. An object can be a target too, as in the SetActive entry.
    list.add(rb, "PingWith", Value(7));
    list.add(rb, "Ping");
    list.add(b, "SetActive", Value(false));
    list.invoke(3);
    EXPECT_EQ(Recorder::log(), (Log{"A.ping3", "B.ping7", "B.ping", "B.disabled"}));
    // An unknown method name is refused when added, not later when the list is invoked.
    EXPECT_THROW(list.add(ra, "NoSuchMethod"), Error);
    engine.destroy(a);
    engine.step(0.02);
    Recorder::log().clear();
    list.invoke(4);
    // B is inactive by now, yet its methods are still called. SetActive(false) changes nothing the
    // second time, so no further disabled line appears.
    EXPECT_EQ(Recorder::log(), (Log{"B.ping7", "B.ping"})) << "the destroyed target is skipped";
}

TEST_F(Lifecycle, DrawableBoundsFollowTheTransform) {
    SceneObject* a = engine.createObject("A");
    a->setLocalPosition({1, 2, 3});
    // Twice as long along its own X; the turn about Y lays that side along Z, so the world box
    // measures 1 by 2 in X and Z.
    a->setLocalScale({2, 1, 1});
    a->setLocalEulerAngles({0, 90, 0});
    auto* d = a->addComponent<Drawable>();
    Bounds b = d->worldBounds();
    EXPECT_NEAR(b.center.x, 1, 1e-5);
    EXPECT_NEAR(b.size.x, 1, 1e-5);
    EXPECT_NEAR(b.size.z, 2, 1e-5) << "rotated 90 degrees about Y, the long side lies along Z";
    // The bounds are asked for again after the mesh changes and must follow it: a plane has no
    // height.
    d->mesh = PrimitiveMesh::Plane;
    EXPECT_NEAR(d->worldBounds().size.y, 0, 1e-5);
}

TEST_F(Lifecycle, FixedStepsFollowTheAccumulatorAndTimeScale) {
    struct Counter : Component {
        int fixed = 0;
        void onFixedUpdate() override { ++fixed; }
    };
    auto* c = engine.createObject("A")->addComponent<Counter>();
    engine.step(0.05);  // the first frame starts the component, then 2 steps of 0.02
    EXPECT_EQ(c->fixed, 2);
    // With 0.01 left from the first frame there is 0.06 to spend, which is three steps; without
    // the carry it would be two.
    engine.step(0.05);  // 0.01 carried over + 0.05: 3 more
    EXPECT_EQ(c->fixed, 5);
    // At scale 0 a frame still counts and unscaled time goes on to 0.15, but scaled time stays at
    // 0.10 and no fixed step runs.
    Time::setTimeScale(0);
    engine.step(0.05);
    EXPECT_EQ(c->fixed, 5);
    EXPECT_DOUBLE_EQ(Time::unscaledTime(), 0.15);
    EXPECT_NEAR(Time::time(), 0.10, 1e-12);
    EXPECT_EQ(Time::frameCount(), 3);
}

// A stall of 10 s would run 500 steps at once; a frame runs a quarter second of them (12 at 0.02,
// 25 at 0.01) and drops the rest, so the frame after runs only its own time.
TEST_F(Lifecycle, OneFrameRunsAtMostAQuarterSecondOfFixedSteps) {
    struct Counter : Component {
        int fixed = 0;
        void onFixedUpdate() override { ++fixed; }
    };
    auto* c = engine.createObject("A")->addComponent<Counter>();
    // An empty frame first, so that the component is already started when the stall comes.
    engine.step(0.0);
    engine.step(10.0);
    EXPECT_EQ(c->fixed, 12);
    engine.step(0.05);
    // Two steps, not three: not even the 0.01 between 12 steps and the quarter second is carried
    // over.
    EXPECT_EQ(c->fixed, 14) << "the backlog is gone";
    engine.step(0.24);
    EXPECT_EQ(c->fixed, 26) << "a long frame under the cap runs all its steps";
    Time::setFixedDeltaTime(0.01);
    // The cap is measured in time, not steps: at 0.01 the same quarter second holds 25, and 26 +
    // 25 = 51.
    engine.step(1.0);
    EXPECT_EQ(c->fixed, 51);
}

// The frame loop keeps its list of live components between frames; every change that alters who
// is live, or in which order, must show in the next frame's updates.
TEST_F(Lifecycle, UpdatesFollowEveryChangeOfWhoIsLiveAndTheirOrder) {
    SceneObject* holder = engine.createObject("Holder");
    SceneObject* a = engine.createObject("A", holder);
    SceneObject* b = engine.createObject("B");
    auto* ra = a->addComponent<Recorder>();
    b->addComponent<Recorder>();
    // Clears the log, runs one frame and keeps only the updates, so hooks caused by the change
    // under test do not get in the way.
    auto updatesOfNextFrame = [&] {
        Recorder::log().clear();
        engine.step(0.02);
        Log updates;
        for (auto& line : Recorder::log())
            if (line.ends_with(".update")) updates.push_back(line);
        return updates;
    };
    EXPECT_EQ(updatesOfNextFrame(), (Log{"A.update", "B.update"}));
    // Nothing changed since the last frame, so this one checks the list that was kept.
    EXPECT_EQ(updatesOfNextFrame(), (Log{"A.update", "B.update"}));
    a->setParent(b);
    EXPECT_EQ(updatesOfNextFrame(), (Log{"B.update", "A.update"})) << "moved from Holder to B, A comes after B";
    ra->setEnabled(false);
    EXPECT_EQ(updatesOfNextFrame(), (Log{"B.update"}));
    ra->setEnabled(true);
    SceneObject* c = engine.createObject("C");
    c->addComponent<Recorder>();
    EXPECT_EQ(updatesOfNextFrame(), (Log{"B.update", "A.update", "C.update"}));
    // Switching B off also silences A, now its child.
    b->setActive(false);
    EXPECT_EQ(updatesOfNextFrame(), (Log{"C.update"}));
    engine.destroy(c);
    // C still updates in this frame and is destroyed at its end, so the frame is stepped without
    // being compared.
    engine.step(0.02);
    b->setActive(true);
    EXPECT_EQ(updatesOfNextFrame(), (Log{"B.update", "A.update"}));
}

namespace {
// Runs a given action from its start hook.
class OnStart : public Component {
public:
    // May be left empty, in which case the start hook does nothing.
    std::function<void()> action;

protected:
    void onStart() override {
        if (action) action();
    }
};
}  // namespace

// The start pass looks at the components only after something switched on or moved; whatever it
// skips must not change which components start, on which frame, or in which order.
TEST_F(Lifecycle, StartsKeepTheirFrameAndHierarchyOrderWhenFramesWithoutChangesAreSkipped) {
    auto startsOfNextFrame = [&] {
        Recorder::log().clear();
        engine.step(0.02);
        Log starts;
        for (auto& line : Recorder::log())
            if (line.ends_with(".start")) starts.push_back(line);
        return starts;
    };
    // First has no component yet but already holds the earliest place in the hierarchy, which
    // decides the order of starts later on.
    SceneObject* first = engine.createObject("First");
    SceneObject* late = engine.createObject("Late");
    auto* lateRecorder = late->addComponent<Recorder>();
    // Off before the first frame, so Late stays unstarted through all the steady frames below.
    lateRecorder->setEnabled(false);
    auto* spawner = engine.createObject("Spawner")->addComponent<OnStart>();
    spawner->action = [&] {
        // Made by a start hook: starts on the next frame, not in this pass.
        engine.createObject("Spawned")->addComponent<Recorder>();
        first->addComponent<Recorder>();
    };
    // The spawner itself logs nothing. The recorder it adds to First must wait as well, although
    // First existed before the pass began.
    EXPECT_EQ(startsOfNextFrame(), (Log{}));
    EXPECT_EQ(startsOfNextFrame(), (Log{"First.start", "Spawned.start"})) << "hierarchy order, not creation order";
    EXPECT_EQ(startsOfNextFrame(), (Log{}));
    EXPECT_EQ(startsOfNextFrame(), (Log{}));
    // Enabled between frames after many steady ones, then an earlier sibling made after it.
    lateRecorder->setEnabled(true);
    // Made after Late was enabled, but moved under First, which comes before Late, so it must
    // start first.
    SceneObject* early = engine.createObject("Early");
    early->addComponent<Recorder>();
    early->setParent(first);
    EXPECT_EQ(startsOfNextFrame(), (Log{"Early.start", "Late.start"}));
    // Switched on and off again before a frame: never started, and started once it stays on.
    auto* flicker = engine.createObject("Flicker")->addComponent<Recorder>();
    // Enabled and disabled between two frames: the pending start must be dropped, not run on a
    // disabled component.
    flicker->setEnabled(false);
    EXPECT_EQ(startsOfNextFrame(), (Log{}));
    EXPECT_EQ(startsOfNextFrame(), (Log{}));
    flicker->setEnabled(true);
    // Starts on the first frame that finds it enabled, and the next frame must not start it again.
    EXPECT_EQ(startsOfNextFrame(), (Log{"Flicker.start"}));
    EXPECT_EQ(startsOfNextFrame(), (Log{}));
}

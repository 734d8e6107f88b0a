// The observers, the gun and bullets, enemies and props, in an engine built in code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/Log.h"
#include "engine/physics2d/Physics2D.h"
#include "engine/physics3d/Body.h"
#include "engine/physics3d/Collider.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Time.h"
#include "game/GameModule.h"
#include "game/events/ObservableColliders.h"
#include "engine/render/Drawable.h"
#include "game/gameplay/Enemies.h"
#include "game/gameplay/Life.h"
#include "game/gameplay/Props.h"
#include "game/gameplay/Shooting.h"
#include "tests/support/TempContent.h"

using namespace game;
using engine::SceneObject;
using engine::Vec3;
using Names = std::vector<std::string>;

namespace {

// Writes down the objects its callback lists hand it, with the game time.
class Catcher : public engine::Component {
public:
    // The name is copied at the moment of the call, so an entry can still be compared after its
    // object has been destroyed.
    std::vector<std::pair<std::string, double>> got;
    // A null object is written down as "(null)" instead of being dereferenced, so a wrong call
    // shows up in the comparison and does not end the test run.
    void Take(SceneObject* o) { got.emplace_back(o ? o->name() : "(null)", engine::Time::time()); }
    // For lists that hand no object.
    void Count() { got.emplace_back("(none)", engine::Time::time()); }
    // Leaves the times out, for tests that care about who was reported and in what order.
    Names names() const {
        Names n;
        for (auto& [name, t] : got) n.push_back(name);
        return n;
    }
};

// Common ground for the tests below. The members build the world in the order they are declared:
// types are registered, asset files written, then the engine opened on that directory, then the
// scene and the catcher made in it. Moving the engine above `registered` or `written` would start
// it without the types or the files. Destruction runs the other way round, so the engine goes
// before its content directory.
class Gameplay : public ::testing::Test {
protected:
    // The comma expression runs both registrations from a member initialiser and yields true. The
    // method names given here are the strings that callback lists use, as in add(catcher, "Take"),
    // so renaming one means changing the tests as well.
    bool registered = (game::registerGameModule(),
                       engine::reflect<Catcher>("Catcher").base<engine::Component>().method("Take", &Catcher::Take).method("Count", &Catcher::Count),
                       true);
    TempContent content;
    // A lambda called on the spot writes the files while the fixture is still being built; SetUp
    // would be too late, as the engine already exists by then. The starting values matter to the
    // tests: 2 bullets, 1 enemy, a destination at z 5 and a speed of 10.
    bool written = [this] {
        TempContent& c = content;
        c.write("Bullets", R"({"type": "SharedInt", "fields": {"initialValue": 2}})");
        c.write("Enemies", R"({"type": "SharedInt", "fields": {"initialValue": 1}})");
        c.write("Aiming", R"({"type": "SharedBool"})");
        c.write("Playing", R"({"type": "SharedBool"})");
        c.write("Destination", R"({"type": "SharedVector3", "fields": {"initialValue": [0, 0, 5]}})");
        c.write("Speed", R"({"type": "SharedFloat", "fields": {"initialValue": 10}})");
        c.write("Two", R"({"type": "SharedFloat", "fields": {"initialValue": 2}})");
        c.write("Three", R"({"type": "SharedFloat", "fields": {"initialValue": 3}})");
        c.write("Failed", R"({"type": "GameEvent"})");
        c.write("Completed", R"({"type": "GameEvent"})");
        // Transitions start from "*", so a trigger leads to its state from whichever state is
        // current. Before any trigger the animator rests in Idle, which is how the tests recognise
        // a skin that was sent nothing.
        c.write("Enemy", R"({"type": "AnimatorController", "fields": {
            "states": [{"name": "Idle"}, {"name": "Walk"}, {"name": "Turn"}, {"name": "Sit"}],
            "transitions": [{"from": "*", "to": "Walk", "trigger": "Walk"}, {"from": "*", "to": "Turn", "trigger": "Turn"},
                            {"from": "*", "to": "Idle", "trigger": "Idle"}, {"from": "*", "to": "Sit", "trigger": "Sit"}]}})");
        return true;
    }();
    engine::Engine engine{engine::EngineOptions{content.dir()}};
    engine::Scene& scene = engine.createScene("Test");
    Catcher* catcher = engine.createObject("Catcher")->addComponent<Catcher>();

    // Loading a path again gives the same shared object. The tests depend on this: a value set
    // through asset() is the one the gun, the controller or an enemy reads.
    template <class T>
    T* asset(const std::string& path) {
        return engine.assets().load<T>(path);
    }
    // Makes an object with a collider one unit wide, so a wall at z 8 has its near face at 7.5.
    // Without a body it stays fixed in the world; with one it has gravity switched off, so nothing
    // moves unless a test moves it.
    SceneObject* solid(const std::string& name, const Vec3& at, bool body, bool kinematic = false, bool trigger = false,
                       const std::string& tag = "Untagged") {
        SceneObject* o = engine.createObject(name);
        o->setPosition(at);
        o->setTag(tag);
        if (body) {
            auto* b = o->addComponent<engine::Body>();
            b->isKinematic = kinematic;
            b->useGravity = false;
        }
        o->addComponent<engine::Collider>()->isTrigger = trigger;
        return o;
    }
    // Adding 0.5 before the cast rounds to the nearest frame count. A quotient such as 0.3 / 0.02
    // can come out just below 15, and plain truncation would then lose a frame. These are seconds
    // of stepped time; with a lowered time scale less game time passes.
    void seconds(double s) {
        const int frames = static_cast<int>(s / 0.02 + 0.5);
        for (int i = 0; i < frames; ++i) engine.step(0.02);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.step(0.02);
    }
};

// --- observers ---------------------------------------------------------------------------------

TEST_F(Gameplay, AnExitObserverFiresOnceWhenTheTaggedPartyLeaves) {
    // The shot is put half a unit from the target's centre, so the two overlap from the first
    // step. Its kinematic body keeps it there until the test moves it.
    SceneObject* target = solid("Target", Vec3(0), true);
    auto* obs = target->addComponent<ObservableCollision>();
    obs->tagToCheck = "Bullet";
    obs->collidedType = IObservableColliderWithTag::ColliderType::Exit;
    obs->onEvent.add(catcher, "Take");
    SceneObject* shot = solid("Shot", Vec3(0.5f, 0, 0), true, true, false, "Bullet");
    frames(3);
    EXPECT_TRUE(catcher->got.empty()) << "entering and staying are not the observed phase";
    // Moving the shot ten units away in one go ends the contact, and the exit is reported by the
    // next physics steps.
    shot->setPosition(Vec3(10, 0, 0));
    frames(3);
    EXPECT_EQ(catcher->names(), Names{"Shot"});
}

// An observer has the physics call only the hook of its phase: an enemy resting on the floor
// costs no call per step. The phase set in code right after adding the observer holds too.
TEST_F(Gameplay, AnObserverListensOnlyToItsOwnPhase) {
    using Type = IObservableColliderWithTag::ColliderType;
    using H = engine::Component;
    // The collision observer keeps its default phase, which is Enter, and the trigger observer is
    // set to Exit after it was added. The frame that follows lets both take up their phase before
    // listensTo is asked.
    SceneObject* o = solid("Observed", Vec3(0), true);
    auto* collision = o->addComponent<ObservableCollision>();
    auto* trigger = o->addComponent<ObservableTrigger>();
    trigger->collidedType = Type::Exit;
    frames(1);
    EXPECT_TRUE(collision->listensTo(H::CollisionEnter));
    EXPECT_FALSE(collision->listensTo(H::CollisionStay));
    EXPECT_FALSE(collision->listensTo(H::CollisionExit));
    EXPECT_TRUE(trigger->listensTo(H::TriggerExit));
    EXPECT_FALSE(trigger->listensTo(H::TriggerEnter));
    EXPECT_FALSE(trigger->listensTo(H::TriggerStay));
    collision->collidedType = Type::Stay;
    // Both observers are off the default path here: the phase changes on a running component, and
    // the hooks have to follow it, with the old Enter hook given up as well as the Stay hook
    // taken.
    collision->setEnabled(false);
    collision->setEnabled(true);
    EXPECT_TRUE(collision->listensTo(H::CollisionStay)) << "switching on again reads the phase again";
    EXPECT_FALSE(collision->listensTo(H::CollisionEnter));
}

TEST_F(Gameplay, TagsMatchExactlyAndStayFiresEveryPhysicsStep) {
    struct Case {
        std::string tagToCheck, tag;
        int expected;
    };
    const Case cases[] = {{"Bullet", "Bullet", 5}, {"Bullet", "bullet", 0}, {"", "Bullet", 0}};
    // Cases are laid out ten units apart, so a leftover from one cannot touch the zone of the
    // next. The frame after the two destroy calls lets the removal take effect before the catcher
    // is cleared.
    float x = 0;
    for (auto& c : cases) {
        catcher->got.clear();
        SceneObject* zone = solid("Zone", Vec3(x, 0, 0), false, false, true);
        auto* obs = zone->addComponent<ObservableTrigger>();
        obs->tagToCheck = c.tagToCheck;
        obs->collidedType = IObservableColliderWithTag::ColliderType::Stay;
        obs->onEvent.add(catcher, "Take");
        SceneObject* visitor = solid("Visitor", Vec3(x, 0, 0), true, true, false, c.tag);
        frames(6);  // the first step starts the contact, five more continue it
        EXPECT_EQ(static_cast<int>(catcher->got.size()), c.expected) << c.tagToCheck << " vs " << c.tag;
        engine.destroy(zone);
        engine.destroy(visitor);
        frames(1);
        x += 10;
    }
}

TEST_F(Gameplay, ADelayedTriggerResponseComesLaterWithTheSameObjectOrNotAtAll) {
    // Both lists of the observer lead to the same catcher. One entry therefore means the immediate
    // call alone, and two mean that the delayed one came too. The phase is left at its default, so
    // entering the zone is what fires.
    auto make = [&](const Vec3& at, bool delayed) {
        SceneObject* zone = solid("Zone", at, false, false, true);
        auto* obs = zone->addComponent<ObservableTrigger>();
        obs->tagToCheck = "Bullet";
        obs->WithDelayedResponse = delayed;
        obs->millisecondsDelay = 300;
        obs->onEvent.add(catcher, "Take");
        obs->onEventDelay.add(catcher, "Take");
    };
    make(Vec3(0), true);
    solid("Shot", Vec3(0), true, true, false, "Bullet");
    frames(1);
    ASSERT_EQ(catcher->names(), Names{"Shot"});
    const double at = catcher->got[0].second;
    seconds(0.5);
    ASSERT_EQ(catcher->names(), (Names{"Shot", "Shot"}));
    // The delay is counted in game time and can end only on a frame, so 300 ms may be met up to
    // one 0.02 s step late; the tolerance of 0.021 covers that step.
    EXPECT_NEAR(catcher->got[1].second - at, 0.3, 0.021);

    catcher->got.clear();
    // The new zone stands 20 units away because the earlier zone and its shot are still in the
    // scene.
    make(Vec3(20, 0, 0), false);
    solid("Other", Vec3(20, 0, 0), true, true, false, "Bullet");
    seconds(0.5);
    EXPECT_EQ(catcher->names(), Names{"Other"}) << "no delayed call when delays are off";

    // The other party destroyed before the delay ends: the delayed call is skipped.
    catcher->got.clear();
    make(Vec3(40, 0, 0), true);
    SceneObject* gone = solid("Gone", Vec3(40, 0, 0), true, true, false, "Bullet");
    frames(1);
    // The shot goes after one frame, well inside the 0.3 s delay. The immediate call is already
    // recorded, so a single "Gone" shows that the pending one was dropped.
    engine.destroy(gone);
    seconds(0.5);
    EXPECT_EQ(catcher->names(), Names{"Gone"});
}

// The ball starts at y 5 and falls under gravity through the zone at y 3 to the ground, whose top
// is at 0.5. The zone observes Exit and the ground keeps the default Enter, so one fall gives two
// entries, one from the trigger and one from the contact.
TEST_F(Gameplay, The2DObserversHearBox2DContacts) {
    SceneObject* ground = engine.createObject("Ground");
    ground->addComponent<engine::Collider2D>()->size = engine::Vec2(20, 1);
    auto* obs = ground->addComponent<ObservableCollision2D>();
    obs->tagToCheck = "Ball";
    obs->onEvent.add(catcher, "Take");
    SceneObject* zone = engine.createObject("Zone");
    zone->setPosition(Vec3(0, 3, 0));
    zone->addComponent<engine::Collider2D>()->isTrigger = true;
    auto* trig = zone->addComponent<ObservableTrigger2D>();
    trig->tagToCheck = "Ball";
    trig->collidedType = IObservableColliderWithTag::ColliderType::Exit;
    trig->onEvent.add(catcher, "Take");
    SceneObject* ball = engine.createObject("Ball");
    ball->setTag("Ball");
    ball->setPosition(Vec3(0, 5, 0));
    ball->addComponent<engine::Body2D>();
    ball->addComponent<engine::Collider2D>()->shape = engine::Collider2DShape::Circle;
    seconds(2);
    EXPECT_EQ(catcher->names(), (Names{"Ball", "Ball"})) << "left the trigger, then landed";
}

// --- shooting ----------------------------------------------------------------------------------

class Shooting : public Gameplay {
protected:
    SceneObject* templ = nullptr;
    Gun* gun = nullptr;
    SceneObject* aim = nullptr;
    GameController* controller = nullptr;

    void SetUp() override {
        // The template is written after the engine was created, which works because it is read at
        // the loadTemplate call below. Its body is kinematic: the Bullet component moves the shot,
        // not the physics forces.
        content.write("Templates/Shot", R"({"name": "Shot", "tag": "Bullet", "components": [
            {"type": "Body", "fields": {"isKinematic": true, "useGravity": false}},
            {"type": "Collider", "fields": {"shape": "Sphere", "radius": 0.1}},
            {"type": "Bullet", "fields": {"bulletSpeed": {"asset": "Speed"}, "BulletDestination": {"asset": "Destination"}}}]})");
        templ = engine.assets().loadTemplate("Templates/Shot");
        aim = engine.createObject("Aim");
        gun = engine.createObject("Gun")->addComponent<Gun>();
        // Gun and controller share the Bullets counter, and the gun and the bullets it spawns
        // share Destination: the gun writes where to shoot and a new bullet reads it. Giving one
        // of them a different asset would cut that link without any error.
        gun->amountOfBullets = asset<engine::SharedInt>("Bullets");
        gun->aiming = asset<engine::SharedBool>("Aiming");
        gun->aim = aim;
        gun->bullet = templ;
        gun->BulletDestination = asset<engine::SharedVector3>("Destination");
        controller = engine.createObject("Controller")->addComponent<GameController>();
        controller->amountOfBullets = asset<engine::SharedInt>("Bullets");
        controller->amountOfEnemies = asset<engine::SharedInt>("Enemies");
        controller->Failed = asset<GameEvent>("Failed");
        controller->Completed = asset<GameEvent>("Completed");
        // One frame runs with the fields already set, so the components have started before a test
        // calls them.
        frames(1);
    }
    Vec3 destination() { return asset<engine::SharedVector3>("Destination")->Value(); }
    // Finds fired bullets by the name a copy of the template gets. Bullets that have switched
    // themselves off are still counted, and they come in the order they were fired, so at(1) is
    // the second shot.
    std::vector<SceneObject*> shots() {
        std::vector<SceneObject*> out;
        for (auto& r : scene.roots())
            if (r->name() == "Shot(Clone)") out.push_back(r.get());
        return out;
    }
};

TEST_F(Shooting, TheAimRayWritesTheDestinationOnlyWhileAimingAndAMissSendsTheShotFarAlongIt) {
    solid("Wall", Vec3(0, 0, 8), false);
    frames(2);
    EXPECT_EQ(destination(), Vec3(0, 0, 5)) << "not aiming";
    asset<engine::SharedBool>("Aiming")->SetValue(true);
    frames(1);
    // The wall's centre is at 8 and its half width is 0.5, so the ray meets it at 7.5.
    EXPECT_NEAR(destination().z, 7.5f, 1e-3f);
    aim->setRotation(engine::eulerToQuat(Vec3(0, 180, 0)));  // facing nothing
    frames(1);
    // Turned by 180 degrees the aim looks along -z from the origin. Without a hit the destination
    // is the point kMissDistance along the ray, which makes z negative here.
    EXPECT_NEAR(destination().z, -Gun::kMissDistance, 1e-3f) << "along the ray, not the last hit";
    EXPECT_NEAR(destination().x, 0.0f, 1e-3f);
}

// The last shot leaves the outcome open while its bullet can still hit something; once nothing
// is in play and an enemy still stands, the level fails, once.
TEST_F(Shooting, TheLastShotFailsOnlyOnceNothingIsLeftInPlay) {
    auto failed = [&] { return asset<GameEvent>("Failed")->raiseCount(); };
    solid("Wall", Vec3(0, 0, 5.5f), false);  // the shots fly to (0, 0, 5), against it
    // Both shots leave in the same frame and use up the two bullets. Each flies 5 units at 10
    // units a second, arriving after 0.5 s, and switches off 0.1 s later. The checks fall at 0.3
    // s, 0.54 s and 0.7 s: in flight, at rest, and after the end.
    gun->Shoot();
    EXPECT_EQ(asset<engine::SharedInt>("Bullets")->Value(), 1);
    gun->Shoot();
    EXPECT_EQ(asset<engine::SharedInt>("Bullets")->Value(), 0);
    EXPECT_TRUE(controller->failurePending());
    seconds(0.3);
    EXPECT_EQ(failed(), 0) << "the bullet is still in the air";
    seconds(0.24);
    EXPECT_EQ(failed(), 0) << "resting on its mark (since 0.5 s) until it goes off";
    seconds(0.16);
    EXPECT_EQ(failed(), 1);
    EXPECT_EQ(controller->outcome(), GameController::Outcome::Failed);
    // With the counter at 0 the gun spawns nothing, so the scene still holds two shots. Asking the
    // controller to count again tests its memory of the outcome.
    gun->Shoot();
    controller->CountOfBullets();
    frames(3);
    EXPECT_EQ(failed(), 1) << "no bullet: nothing happens; and an outcome is raised once";
    EXPECT_EQ(shots().size(), 2u);
}

// No collider stands in the way of the bullets here, so the controller does not wait out their
// flight of 0.5 s. This is the counterpart of the previous test, where a wall in reach kept the
// outcome open.
TEST_F(Shooting, AShotIntoTheOpenCannotHitAnythingAndFailsOnTheNextFrame) {
    gun->Shoot();
    gun->Shoot();
    frames(1);
    EXPECT_EQ(asset<GameEvent>("Failed")->raiseCount(), 1);
}

TEST_F(Shooting, TheOutcomeIsDecidedOncePerLevel) {
    struct Case {
        int bullets, enemies;
        bool failed, completed;
    };
    // With no bullets and no enemies the level is won, although the bullets are counted first. An
    // enemy count below zero is treated as cleared too. One bullet and one enemy leave the level
    // open.
    const Case cases[] = {{0, 0, false, true}, {0, 1, true, false}, {1, 1, false, false}, {1, -1, false, true}};
    for (auto& c : cases) {
        // An outcome is final for a controller, so each case gets a fresh one. The events are
        // shared by the cases and keep counting, which is why the expectations compare with the
        // counts taken before.
        auto* judge = engine.createObject("Judge")->addComponent<GameController>();
        judge->amountOfBullets = asset<engine::SharedInt>("Bullets");
        judge->amountOfEnemies = asset<engine::SharedInt>("Enemies");
        judge->Failed = asset<GameEvent>("Failed");
        judge->Completed = asset<GameEvent>("Completed");
        frames(1);
        asset<engine::SharedInt>("Bullets")->SetValue(c.bullets);
        asset<engine::SharedInt>("Enemies")->SetValue(c.enemies);
        const int failedBefore = asset<GameEvent>("Failed")->raiseCount();
        const int completedBefore = asset<GameEvent>("Completed")->raiseCount();
        for (int twice = 0; twice < 2; ++twice) {
            judge->CountOfBullets();
            judge->CountOfEnemies();
            // The frame gives a failure that is waiting for the bullets in play the chance to be
            // raised before the second round asks again.
            frames(1);
        }
        EXPECT_EQ(asset<GameEvent>("Failed")->raiseCount() - failedBefore, c.failed ? 1 : 0) << c.bullets << "/" << c.enemies;
        EXPECT_EQ(asset<GameEvent>("Completed")->raiseCount() - completedBefore, c.completed ? 1 : 0) << c.bullets << "/" << c.enemies;
        // Whatever comes after an outcome raises nothing: a failed level is not completed later.
        asset<engine::SharedInt>("Enemies")->SetValue(0);
        judge->CountOfEnemies();
        // The {1, 1} case had no outcome yet, so clearing its enemy now completes it. In the {0,
        // 1} case the level has failed, and reaching zero enemies adds nothing.
        EXPECT_EQ(asset<GameEvent>("Completed")->raiseCount() - completedBefore, c.completed || c.bullets == 1 ? 1 : 0);
        engine.destroy(&judge->object());
        frames(1);
    }
}

// Bullets, blasts and hazards may reach one enemy many times; it goes down, and counts, once.
TEST_F(Gameplay, AnEnemyGoesDownOnceWhateverHitsIt) {
    SceneObject* e = solid("Enemy", Vec3(0), true, false, false, "enemy");
    auto* health = e->addComponent<EnemyHealth>();
    health->timeToDisableAfterExplosion = asset<engine::SharedFloat>("Two");
    // The counter starts at 1 and is lowered through onDown, so its final value tells how often
    // the enemy was counted: 0 after one time, -1 after two.
    health->onDown.add(asset<engine::SharedInt>("Enemies"), "Add", engine::Value(-1));
    frames(1);
    health->DisableWithDelay();
    health->DisableWithDelay();
    seconds(1);
    health->DisableWithDelay();
    EXPECT_EQ(asset<engine::SharedInt>("Enemies")->Value(), 0);
    EXPECT_TRUE(health->isDown());
    // That makes 2.1 s since the first call but only 1.1 s since the last, so a timer restarted by
    // a later hit would leave the enemy standing here.
    seconds(1.1);
    EXPECT_EQ(scene.findRoot("Enemy"), nullptr) << "removed 2 s after the first call, not the last";
    SceneObject* f = solid("Faller", Vec3(0), true, false, false, "enemy");
    auto* fell = f->addComponent<EnemyHealth>();
    fell->onDown.add(asset<engine::SharedInt>("Enemies"), "Add", engine::Value(-1));
    frames(1);
    // Leaving the level counts through onDown as well, taking the shared counter from 0 to -1. The
    // hit that follows finds the enemy already down and must not count it a second time.
    fell->LeaveLevel();
    fell->DisableWithDelay();
    frames(1);
    EXPECT_EQ(asset<engine::SharedInt>("Enemies")->Value(), -1);
    EXPECT_EQ(scene.findRoot("Faller"), nullptr) << "gone at once";
}

TEST_F(Shooting, ABulletFliesStraightAtItsSpeedAndSwitchesOffAfterArriving) {
    gun->Shoot();
    SceneObject* shot = shots().at(0);
    // The bullet took its destination when it was fired. The gun rewrites this shared value while
    // the player aims, and a bullet that kept reading it would turn in mid-air.
    asset<engine::SharedVector3>("Destination")->SetValue(Vec3(0, 9, 0));  // does not bend the flight
    frames(10);
    EXPECT_NEAR(shot->position().z, 2.0f, 1e-4f) << "10 units per second for 0.2 s";
    EXPECT_NEAR(shot->position().y, 0.0f, 1e-6f);
    // The scale is set back to 1 afterwards, because the flight goes on from z 2 and the following
    // checks count on normal speed.
    engine::Time::setTimeScale(0);
    frames(5);
    EXPECT_NEAR(shot->position().z, 2.0f, 1e-4f) << "stands still with time stopped";
    engine::Time::setTimeScale(1);
    // This brings the flight to 0.52 s, just past the arrival at 0.5 s. The position has to equal
    // the destination exactly, so the last step may not overshoot. The next 0.1 s goes past the
    // switch-off at 0.6 s.
    seconds(0.32);
    EXPECT_EQ(shot->position(), Vec3(0, 0, 5));
    EXPECT_TRUE(shot->activeSelf());
    seconds(0.1);
    EXPECT_FALSE(shot->activeSelf()) << "0.1 s after arriving";

    // A destination at the spawn point: off 0.1 s after it appears.
    asset<engine::SharedVector3>("Destination")->SetValue(Vec3(0));
    gun->Shoot();
    SceneObject* second = shots().at(1);
    seconds(0.08);
    EXPECT_TRUE(second->activeSelf());
    seconds(0.04);
    EXPECT_FALSE(second->activeSelf());
}

// --- enemies -----------------------------------------------------------------------------------

class Enemies : public Gameplay {
protected:
    // An enemy with a body, three skins (the one at `activeSkin` shown) and the two components.
    EnemyMovement* enemy(EnemyMovement::Movement m, EnemyMovement::Posture p = EnemyMovement::Posture::Standing,
                         int activeSkin = 0) {
        // Builds the enemy by hand with short, round timings: one second of walking at 2 units a
        // second gives a leg of 2 units, and turning takes another second. The collider and body
        // are real, but gravity is off, so no floor is needed.
        SceneObject* o = engine.createObject("Enemy");
        o->setTag("enemy");
        auto* body = o->addComponent<engine::Body>();
        body->useGravity = false;
        body->freezeRotation = true;
        o->addComponent<engine::Collider>();
        SceneObject* skins = engine.createObject("Skins", o);
        // Each skin has its own animator, so a test can read the shown one and a hidden one
        // separately and see which of them received a trigger.
        for (int i = 0; i < 3; ++i) {
            SceneObject* skin = engine.createObject("Skin" + std::to_string(i), skins);
            skin->addComponent<engine::Animator>()->setController(asset<engine::AnimatorController>("Enemy"));
            if (i != activeSkin) skin->setActive(false);
        }
        auto* anim = o->addComponent<EnemyAnimation>();
        anim->Skins = skins;
        auto* move = o->addComponent<EnemyMovement>();
        move->speedToWalk = asset<engine::SharedFloat>("Two");
        move->playing = asset<engine::SharedBool>("Playing");
        move->timeToCycleWalk = 1;
        move->TimeToTurnAround = 1;
        move->movement = m;
        move->posture = p;
        return move;
    }
    // Reaches the skin by its index rather than by being active, so it can also read the state of
    // a hidden one.
    static std::string state(EnemyMovement* e, int skin) {
        return e->object().findChild("Skins")->child(static_cast<std::size_t>(skin))->getComponent<engine::Animator>()->currentStateName();
    }
};

TEST_F(Enemies, AStandingEnemyPosesOnceWhenPlayBegins) {
    // The two enemies show different skins, 0 and 1, so the pose has to reach whichever skin is
    // active. Nothing may happen while Playing is false.
    EnemyMovement* sitting = enemy(EnemyMovement::Movement::Stand, EnemyMovement::Posture::Sitting);
    EnemyMovement* standing = enemy(EnemyMovement::Movement::Stand, EnemyMovement::Posture::Standing, 1);
    frames(3);
    EXPECT_FALSE(sitting->hasStarted());
    EXPECT_EQ(state(sitting, 0), "Idle") << "the controller's entry state";
    asset<engine::SharedBool>("Playing")->SetValue(true);
    frames(1);
    EXPECT_TRUE(sitting->hasStarted());
    EXPECT_EQ(state(sitting, 0), "Sit");
    EXPECT_EQ(state(standing, 1), "Idle");
    // Play is switched off and on again to show that the enemy keeps its pose and is not put back
    // to the entry state.
    asset<engine::SharedBool>("Playing")->SetValue(false);
    frames(1);
    asset<engine::SharedBool>("Playing")->SetValue(true);
    frames(1);
    EXPECT_EQ(state(sitting, 0), "Sit");
}

TEST_F(Enemies, AWalkingEnemyCyclesWalkTurnWalkBackTurnOnTheVisibleSkin) {
    // Play is already on when the enemy is made, so it begins by itself. The two frames before the
    // first check offset the cycle slightly, which the position tolerance of 0.1 absorbs.
    asset<engine::SharedBool>("Playing")->SetValue(true);
    EnemyMovement* e = enemy(EnemyMovement::Movement::Walk, EnemyMovement::Posture::Standing, 1);
    e->object().setRotation(engine::eulerToQuat(Vec3(0, 90, 0)));  // its right axis is world -z
    frames(2);
    EXPECT_EQ(state(e, 1), "Walk");
    EXPECT_EQ(state(e, 0), "Idle") << "hidden skins get nothing";
    seconds(1);
    // Two units a second for one second along -z gives -2. The next second goes into turning on
    // the spot, the third into walking back to 0, and the fourth into turning again, after which
    // the cycle repeats.
    EXPECT_NEAR(e->object().position().z, -2.0f, 0.1f);
    EXPECT_EQ(state(e, 1), "Turn");
    seconds(1);
    EXPECT_NEAR(e->object().position().z, -2.0f, 0.1f);
    EXPECT_EQ(state(e, 1), "Walk");
    seconds(1);
    EXPECT_NEAR(e->object().position().z, 0.0f, 0.1f);
    EXPECT_EQ(state(e, 1), "Turn");
    seconds(1.1);
    EXPECT_EQ(state(e, 1), "Walk") << "and again";
    EXPECT_NEAR(e->object().position().x, 0.0f, 1e-3f);
}

// --- hits and falls ------------------------------------------------------------------------------

// A standing figure on a floor: a capsule enemy with its skins under it, as the shipped segments
// have them, and a bullet-like knocker in front of it.
class Falls : public Gameplay {
protected:
    // The initialiser may use the engine because the members of the base fixture are built first.
    // The unit box is stretched to 40 x 1 x 40 and centred at y -0.5, so its top lies at y 0.
    SceneObject* floor = [this] {
        SceneObject* f = solid("Floor", Vec3(0, -0.5f, 0), false);
        f->setLocalScale(Vec3(40, 1, 40));
        return f;
    }();
    // Unlike solid(), this body keeps gravity, since the fall is what the tests watch. Its
    // rotation is frozen so that the standing enemy does not topple by itself; the toppling is
    // left to the separate body made when it goes down.
    SceneObject* enemy(const std::string& name, const Vec3& at) {
        SceneObject* o = engine.createObject(name);
        o->setTag("enemy");
        o->setPosition(at);
        o->setLocalScale(Vec3(0.7f, 0.9f, 0.7f));
        auto* b = o->addComponent<engine::Body>();
        b->mass = 60;
        b->freezeRotation = true;
        auto* c = o->addComponent<engine::Collider>();
        c->shape = engine::ColliderShape::Capsule;
        auto* h = o->addComponent<EnemyHealth>();
        h->timeToDisableAfterExplosion = asset<engine::SharedFloat>("Two");
        // onLanded hands over no object, so it is tied to Count and shows up as "(none)" in the
        // catcher.
        h->onLanded.add(catcher, "Count");
        // The skins have to be the first child, as one test fetches them with child(0).
        SceneObject* skins = engine.createObject("Skins", o);
        SceneObject* skin = engine.createObject("Red", skins);
        // The flash is white, so the green channel tells the two apart: 1 during the flash and 0.2
        // in the figure's own colour.
        skin->addComponent<engine::Drawable>()->color = {0.8f, 0.2f, 0.2f, 1};
        o->addComponent<EnemyAnimation>()->Skins = skins;
        return o;
    }
    SceneObject* knocker(const Vec3& at) {
        // Stands in for a bullet with nothing but a position and a facing. It has no collider or
        // body, so any push on the enemy comes from Knock and not from a physics contact.
        SceneObject* k = engine.createObject("Shot");
        k->setPosition(at);  // facing +z, its flight
        return k;
    }
    // Works on the enemy and on the fallen body alike, because the figure is moved from one to the
    // other when the enemy goes down.
    static engine::Drawable* skin(SceneObject* root) { return root->getComponentInChildren<engine::Drawable>(); }
    // Null as long as the enemy stands. It goes through the enemy's health, so it must be called
    // before the enemy object is removed.
    EnemyFall* fallOf(SceneObject* o) { return o->getComponent<EnemyHealth>()->fall(); }
};

// Hit and sent down: the figure goes over to a free body that flashes white at once, topples away
// from the shot, lands (onLanded, once) and fades only after the down time; the enemy object itself
// goes at its removal delay with no figure left on it.
TEST_F(Falls, AHitEnemyFallsAlongTheShotLandsAndFadesAfterItsDownTime) {
    SceneObject* e = enemy("Enemy", Vec3(0, 0.9f, 0));
    frames(5);
    EnemyHealth* health = e->getComponent<EnemyHealth>();
    // The hit comes before the call that takes the enemy down, since the fall uses the direction
    // of the knock. Without a preceding hit the enemy falls as in the test of tipping over, with
    // no flash.
    health->Knock(knocker(Vec3(0, 0.9f, -0.35f)));
    EXPECT_EQ(skin(e)->color, (engine::Color{1, 1, 1, 1})) << "the flash";
    health->DisableWithDelay();
    EnemyFall* fall = fallOf(e);
    ASSERT_NE(fall, nullptr);
    SceneObject& fallen = fall->object();
    EXPECT_EQ(e->childCount(), 0u) << "the figure went with the fallen body";
    EXPECT_NE(skin(&fallen), nullptr);
    EXPECT_FALSE(e->getComponent<engine::Collider>()->enabled()) << "no second hit on a downed enemy";
    // Ten frames are 0.2 s, past the flash of 0.15 s, so the green channel is back near 0.2.
    frames(10);
    EXPECT_LT(skin(&fallen)->color.g, 0.3f) << "the flash is over in 0.15 s";
    EXPECT_GT(fallen.position().z, 0.05f) << "pushed along the shot";
    // Now 1.4 s have passed. The body started with its centre at y 0.9, so a centre below 0.6
    // means it has gone over. A single "(none)" also rules out a second landing from a bounce.
    frames(60);
    EXPECT_EQ(catcher->names(), Names{"(none)"}) << "landed once";
    EXPECT_TRUE(fall->landed());
    EXPECT_LT(fallen.position().y, 0.6f) << "lying, not standing";
    EXPECT_NE(scene.findRoot("Enemy (fallen)"), nullptr);
    // At 2.1 s the enemy object has reached its removal delay of 2 s. The fallen body has its own
    // lifetime and is checked separately.
    seconds(0.7);
    EXPECT_EQ(scene.findRoot("Enemy"), nullptr) << "the enemy itself went after its 2 s";
    // Fades out over fadeTime once it lies still and the down time (1 s) has passed, then goes.
    seconds(1.5);
    EXPECT_EQ(scene.findRoot("Enemy (fallen)"), nullptr) << "removed after the fade";
}

// The down time holds the fall in view: a fall that lies still at once still waits for it.
TEST_F(Falls, AFallenFigureStaysInViewForItsDownTime) {
    SceneObject* e = enemy("Enemy", Vec3(0, 0.9f, 0));
    e->getComponent<EnemyHealth>()->downTime = 2.5f;
    frames(5);
    e->getComponent<EnemyHealth>()->DisableWithDelay();
    // The pointer is taken now because the enemy, and its health with it, is removed after 2 s,
    // while the fallen body outlives it here.
    SceneObject* fallen = &fallOf(e)->object();
    // At 2.2 s the enemy object is gone but the down time of 2.5 s is still running, so the figure
    // must be fully opaque. One second later, at 3.2 s, the fade has finished too.
    seconds(2.2);
    ASSERT_EQ(scene.findRoot("Enemy (fallen)"), fallen);
    EXPECT_FLOAT_EQ(skin(fallen)->color.a, 1.0f) << "not fading before its down time";
    seconds(1.0);
    EXPECT_EQ(scene.findRoot("Enemy (fallen)"), nullptr);
}

// A hit that leaves the enemy standing (its armour, its lives) flashes and flinches its figure
// and puts it back; no fallen body, nothing counted.
TEST_F(Falls, AHitThatLeavesTheEnemyStandingFlinchesItAndPutsItBack) {
    SceneObject* e = enemy("Enemy", Vec3(0, 0.9f, 0));
    // Ties onDown to the catcher so that the empty list at the end proves that the hit was not
    // counted as a kill.
    e->getComponent<EnemyHealth>()->onDown.add(catcher, "Count");
    frames(5);
    SceneObject* skins = e->child(0);
    e->getComponent<EnemyHealth>()->Knock(knocker(Vec3(0, 0.9f, -0.35f)));
    // Six frames, 0.12 s, catch the figure while it is tilted. The tilt is read from the skins'
    // local rotation, as it is the figure that flinches and not the enemy's body. After 0.52 s it
    // must be upright again, with no tilt left to add up over several hits.
    frames(6);
    EXPECT_GT(glm::angle(skins->localRotation()), glm::radians(5.0f)) << "flinched";
    frames(20);
    EXPECT_NEAR(glm::angle(skins->localRotation()), 0.0f, 1e-4f) << "and back";
    EXPECT_EQ(skin(e)->color, (engine::Color{0.8f, 0.2f, 0.2f, 1})) << "its own colour again";
    EXPECT_EQ(fallOf(e), nullptr);
    EXPECT_FALSE(e->getComponent<EnemyHealth>()->isDown());
    EXPECT_TRUE(catcher->got.empty());
}

// Down without a hit (a hazard, a list): it still falls, gently, away from the view.
TEST_F(Falls, AnEnemyTakenDownWithoutAHitTipsOverAwayFromTheView) {
    SceneObject* e = enemy("Enemy", Vec3(0, 0.9f, 0));
    frames(5);
    // There is no shot to take a direction from, so the fall goes towards +z by default, and the
    // colour stays as it was.
    e->getComponent<EnemyHealth>()->DisableWithDelay();
    SceneObject* fallen = &fallOf(e)->object();
    EXPECT_FLOAT_EQ(skin(fallen)->color.g, 0.2f) << "no flash without a hit";
    frames(60);
    EXPECT_GT(fallen->position().z, 0.1f);
    EXPECT_LT(fallen->position().y, 0.6f);
}

// An armoured enemy: each hit costs a life, shown by its pips; the last one sends it down.
TEST_F(Falls, LivesShownAsPipsGoOneAHitAndTheLastSendsTheEnemyDown) {
    SceneObject* e = enemy("Armoured", Vec3(0, 0.9f, 0));
    auto* life = e->addComponent<Life>();
    life->_startLifes = 3;
    // The life component does not know about enemies; running out of lives reaches the health
    // through this list. Knock by itself costs nothing, which is why the loop below calls both.
    life->_onWithoutLife.add(e->getComponent<EnemyHealth>(), "DisableWithDelay");
    SceneObject* pips = engine.createObject("Lives", e);
    auto* shown = pips->addComponent<LifePips>();
    shown->life = life;
    // One pip more than there are lives, to show that the surplus is hidden and not taken for a
    // life.
    for (int i = 0; i < 4; ++i) engine.createObject("Pip" + std::to_string(i), pips);
    frames(2);
    auto count = [&] {
        int n = 0;
        for (std::size_t i = 0; i < pips->childCount(); ++i) n += pips->child(i)->activeSelf();
        return n;
    };
    EXPECT_EQ(count(), 3) << "three lives, and a spare pip hidden";
    for (int hit = 1; hit <= 3; ++hit) {
        e->getComponent<EnemyHealth>()->Knock(knocker(Vec3(0, 0.9f, -0.35f)));
        life->LostLife(1);
        // The wait of 0.3 s is well under the removal delay of 2 s, so the pips can still be read
        // after the last hit has taken the enemy down.
        frames(15);
        EXPECT_EQ(count(), 3 - hit) << "hit " << hit;
        EXPECT_EQ(e->getComponent<EnemyHealth>()->isDown(), hit == 3) << "hit " << hit;
    }
    ASSERT_NE(fallOf(e), nullptr);
}

// The last enemy down: the time scale drops to 0.3 at once and is back at 1 within a second of
// real time; Completed waits for the fall to land and a second more, and comes once.
TEST_F(Falls, TheLastFallIsSlowAndCompletedComesASecondAfterItLands) {
    auto* controller = engine.createObject("Controller")->addComponent<GameController>();
    controller->amountOfBullets = asset<engine::SharedInt>("Bullets");
    controller->amountOfEnemies = asset<engine::SharedInt>("Enemies");
    controller->Completed = asset<GameEvent>("Completed");
    controller->Failed = asset<GameEvent>("Failed");
    controller->onLastEnemyDown.add(catcher, "Count");
    SceneObject* e = enemy("Enemy", Vec3(0, 0.9f, 0));
    EnemyHealth* health = e->getComponent<EnemyHealth>();
    // The order of the two entries matters: the counter is lowered from 1 to 0 first, and then the
    // controller looks at it. The other way round it would still see one enemy and decide nothing.
    health->onDown.add(asset<engine::SharedInt>("Enemies"), "Add", -1);
    health->onDown.add(controller, "CountOfEnemies");
    frames(5);
    health->Knock(knocker(Vec3(0, 0.9f, -0.35f)));
    health->DisableWithDelay();
    // The outcome is fixed in the call itself, while the Completed event is held back. Code that
    // reacts to the event therefore runs later than code that asks outcome().
    EXPECT_EQ(controller->outcome(), GameController::Outcome::Completed);
    EXPECT_TRUE(controller->completePending());
    EXPECT_EQ(catcher->got.size(), 1u) << "the last enemy's haptic";
    EXPECT_EQ(asset<GameEvent>("Completed")->raiseCount(), 0) << "not in the frame it went down";
    EXPECT_DOUBLE_EQ(engine::Time::timeScale(), GameController::kSlowScale);
    // The slow motion is measured in real time. After these 0.5 s it still holds, and after 50
    // frames in total, 1 s, the scale is back at 1.
    frames(25);  // 0.5 s of real time
    EXPECT_DOUBLE_EQ(engine::Time::timeScale(), GameController::kSlowScale);
    frames(25);
    EXPECT_DOUBLE_EQ(engine::Time::timeScale(), 1.0);
    EnemyFall* fall = fallOf(e);
    double landedAt = -1;
    // Steps until the event comes, at most 200 frames or 4 s, so a missing event ends in a failed
    // check and not in an endless loop. The landing is noted before each step, to be compared with
    // the game time at which Completed arrived.
    for (int i = 0; i < 200 && asset<GameEvent>("Completed")->raiseCount() == 0; ++i) {
        if (landedAt < 0 && fall && fall->landed()) landedAt = engine::Time::time();
        engine.step(0.02);
    }
    ASSERT_GT(landedAt, 0);
    EXPECT_EQ(asset<GameEvent>("Completed")->raiseCount(), 1);
    // Both moments are seen only at frame borders, so the tolerance is wider than two steps of
    // 0.02 s.
    EXPECT_NEAR(engine::Time::time() - landedAt, controller->completeDelay, 0.05);
    frames(100);
    EXPECT_EQ(asset<GameEvent>("Completed")->raiseCount(), 1) << "once";
}

// With nothing falling (the last enemy left the level) the level is complete at once.
TEST_F(Falls, ALevelClearedWithNothingFallingCompletesAtOnce) {
    auto* controller = engine.createObject("Controller")->addComponent<GameController>();
    controller->amountOfEnemies = asset<engine::SharedInt>("Enemies");
    controller->Completed = asset<GameEvent>("Completed");
    SceneObject* e = enemy("Enemy", Vec3(0, 0.9f, 0));
    e->getComponent<EnemyHealth>()->onDown.add(asset<engine::SharedInt>("Enemies"), "Add", -1);
    e->getComponent<EnemyHealth>()->onDown.add(controller, "CountOfEnemies");
    frames(2);
    // LeaveLevel takes the enemy away without a fallen body, so the controller has no landing to
    // wait for. The event is expected inside this very call, with no frame stepped in between and
    // no slow motion started.
    e->getComponent<EnemyHealth>()->LeaveLevel();
    EXPECT_EQ(asset<GameEvent>("Completed")->raiseCount(), 1);
    EXPECT_DOUBLE_EQ(engine::Time::timeScale(), 1.0);
}

// --- props -------------------------------------------------------------------------------------

TEST_F(Gameplay, ABombExplodesOnceAndRemovesOnlyEnemiesWithABodyInReach) {
    SceneObject* bombObject = engine.createObject("Bomb");
    auto* bomb = bombObject->addComponent<Bomb>();
    bomb->radiusOfExplosion = 4;
    bomb->timeToExplode = 0.5f;
    bomb->powerOfExplosion = 1000;
    auto withHealth = [&](SceneObject* o) {
        o->addComponent<EnemyHealth>()->timeToDisableAfterExplosion = asset<engine::SharedFloat>("Two");
        return o;
    };
    // The objects around the bomb differ in one thing at a time: Near has a body and health, Bare
    // lacks the body, Crate is not an enemy, Out is beyond the radius even with its nearest face
    // at 4.6, and Orphan has the tag but no EnemyHealth.
    SceneObject* near = withHealth(solid("Near", Vec3(2, 0, 0), true, false, false, "enemy"));
    SceneObject* bare = withHealth(solid("Bare", Vec3(-2, 0, 0), false, false, false, "enemy"));
    SceneObject* crate = solid("Crate", Vec3(0, 0, 2), true);
    SceneObject* out = withHealth(solid("Out", Vec3(0, 0, -5.1f), true, false, false, "enemy"));
    SceneObject* orphan = solid("Orphan", Vec3(0, 2, 0), true, false, false, "enemy");
    frames(1);
    engine::LogCapture log;
    // The fuse is lit twice on purpose. A second blast would double the push that is measured
    // below.
    bomb->ExplodeObject();
    bomb->ExplodeObject();
    seconds(0.4);
    EXPECT_EQ(near->getComponent<engine::Body>()->velocity(), Vec3(0)) << "still on its fuse";
    seconds(0.2);
    EXPECT_TRUE(bomb->exploded());
    EXPECT_GT(near->getComponent<engine::Body>()->velocity().x, 0);
    // Near stands level with the bomb, so an upward speed shows that the blast also lifts what it
    // throws.
    EXPECT_GT(near->getComponent<engine::Body>()->velocity().y, 0);
    EXPECT_GT(crate->getComponent<engine::Body>()->velocity().z, 0);
    EXPECT_EQ(out->getComponent<engine::Body>()->velocity(), Vec3(0));
    EXPECT_TRUE(log.contains("\"/Orphan\" is tagged enemy but has no EnemyHealth")) << "skipped, not a crash";
    // Kept in a variable because Near no longer exists when the value is checked. At distance 2 of
    // 4 the fall-off is 0.5, so the expected speed is 1000 x 0.5 x 0.02 = 10 for a mass of 1.
    const float pushed = glm::length(near->getComponent<engine::Body>()->velocity());
    // This reaches 2.7 s after lighting: 0.5 s of fuse and 2 s of removal delay have both run out.
    seconds(2.1);
    EXPECT_EQ(scene.findRoot("Near"), nullptr) << "removed 2 s after the blast";
    EXPECT_NE(scene.findRoot("Bare"), nullptr);
    EXPECT_NE(scene.findRoot("Out"), nullptr);
    EXPECT_NE(scene.findRoot("Orphan"), nullptr);
    EXPECT_NEAR(pushed, 1000.0f * 0.5f * 0.02f, 0.5f) << "force x fall-off x step / mass";
    EXPECT_FALSE(bombObject->getComponent<engine::Collider>() && bombObject->getComponent<engine::Collider>()->enabled());
    (void)bare;
    (void)orphan;
}

TEST_F(Gameplay, OnlyABulletSetsAButtonsInteractableSlidingForOneSecond) {
    SceneObject* door = engine.createObject("Door");
    auto* slide = door->addComponent<Interactable>();
    slide->amountToDeslocate = 2;
    slide->moveDirection = Interactable::Direction::right;
    SceneObject* button = solid("Button", Vec3(0, 0, 10), false, false, true);
    button->addComponent<Button>()->interactable = door;
    frames(1);
    // The end point is worked out when the component starts, hence the frame before it is read.
    // For this type "right" means world +z.
    EXPECT_EQ(slide->endPoint(), Vec3(0, 0, 2));
    // The tag differs from the wanted one only in its first letter, which is enough to be ignored.
    SceneObject* wrong = solid("Wrong", Vec3(0, 0, 10), true, true, false, "bullet");
    frames(2);
    EXPECT_FALSE(slide->sliding());
    engine.destroy(wrong);
    solid("Shot", Vec3(0, 0, 10), true, true, false, "Bullet");
    frames(1);
    EXPECT_TRUE(slide->sliding());
    // The slide takes one second whatever the distance, so half of it covers 1 of the 2 units.
    // After 1.02 s the door must lie exactly on its end point.
    seconds(0.5);
    EXPECT_NEAR(door->position().z, 1.0f, 0.05f);
    seconds(0.52);
    EXPECT_EQ(door->position(), Vec3(0, 0, 2));
    EXPECT_FALSE(slide->sliding());
}

TEST_F(Gameplay, InteractableDirectionsMoveAlongTheirWorldAxes) {
    // The names do not follow the usual axes: left and right run along z, forward and back along
    // x. Level data relies on this table, so a change here would move placed props.
    const std::pair<Interactable::Direction, Vec3> cases[] = {
        {Interactable::Direction::up, Vec3(0, 3, 0)},   {Interactable::Direction::down, Vec3(0, -3, 0)},
        {Interactable::Direction::left, Vec3(0, 0, -3)}, {Interactable::Direction::right, Vec3(0, 0, 3)},
        {Interactable::Direction::forward, Vec3(3, 0, 0)}, {Interactable::Direction::back, Vec3(-3, 0, 0)}};
    for (auto& [dir, end] : cases) {
        auto* s = engine.createObject("Prop")->addComponent<Interactable>();
        s->amountToDeslocate = 3;
        s->moveDirection = dir;
        frames(1);
        EXPECT_EQ(s->endPoint(), end);
    }
}

TEST_F(Gameplay, ObjectDropSinksByItsDistanceAndThenLetsGo) {
    SceneObject* o = engine.createObject("Drop");
    o->setPosition(Vec3(0, 5, 0));
    auto* drop = o->addComponent<ObjectDrop>();
    drop->dropDistance = asset<engine::SharedFloat>("Three");
    drop->dropSpeed = asset<engine::SharedFloat>("Two");
    frames(1);
    drop->Drop();
    // At 2 units a second the distance of 3 takes 1.5 s: from y 5 to 3 after one second, and to
    // exactly 2 by 1.6 s.
    seconds(1);
    EXPECT_NEAR(o->position().y, 3.0f, 0.05f);
    seconds(0.6);
    EXPECT_EQ(o->position(), Vec3(0, 2, 0));
    frames(1);
    EXPECT_FALSE(drop->dropping());
    // Once the drop has ended, the component must leave the position to others; moving the object
    // by hand shows whether it still writes to it.
    o->setPosition(Vec3(0, 1, 0));
    frames(5);
    EXPECT_EQ(o->position(), Vec3(0, 1, 0)) << "not pulled back";
}

TEST_F(Gameplay, MoveFowardAdvancesHalfAUnitPerPhysicsStepWhilePlaying) {
    SceneObject* o = engine.createObject("Mover");
    o->setRotation(engine::eulerToQuat(Vec3(0, 90, 0)));  // forward is +x
    o->addComponent<MoveFoward>()->IsPlaying = asset<engine::SharedBool>("Playing");
    frames(3);
    EXPECT_EQ(o->position(), Vec3(0));
    asset<engine::SharedBool>("Playing")->SetValue(true);
    // Each 0.02 s frame holds one physics step here, so four frames give 4 x 0.5 = 2 units. The
    // object has no body, and its transform is moved directly.
    frames(4);
    EXPECT_NEAR(o->position().x, 2.0f, 1e-4f);
    EXPECT_NEAR(o->position().z, 0.0f, 1e-4f);
}

// On a dynamic body the same pace is a velocity, so a wall in the way stops the mover instead of
// being passed through; with play off it stops.
TEST_F(Gameplay, MoveFowardDrivesADynamicBodyThatAWallStops) {
    SceneObject* o = solid("Mover", Vec3(0), true);
    o->addComponent<MoveFoward>()->IsPlaying = asset<engine::SharedBool>("Playing");
    solid("Wall", Vec3(0, 0, 3), false)->setLocalScale(Vec3(4, 4, 0.4f));
    frames(2);
    asset<engine::SharedBool>("Playing")->SetValue(true);
    // Half a unit per step of 0.02 s is a speed of 25 units a second, so two steps reach z 1.
    frames(2);
    EXPECT_NEAR(o->position().z, 1.0f, 0.05f) << "0.5 units a step, as the transform move";
    // Unhindered, 30 more steps would add 15 units. The wall's near face is at 2.8, and with its
    // own half width of 0.5 the mover should come to rest near 2.3, inside the two bounds.
    frames(30);
    EXPECT_LT(o->position().z, 3.0f - 0.2f) << "held by the wall";
    EXPECT_GT(o->position().z, 1.5f);
    // A velocity carries on by itself, so with play off it has to be taken back to zero; merely no
    // longer setting it would let a body in the open drift on.
    asset<engine::SharedBool>("Playing")->SetValue(false);
    frames(2);
    EXPECT_NEAR(o->getComponent<engine::Body>()->velocity().z, 0.0f, 0.05f) << "stops with play";
}

}  // namespace

#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Input.h"
#include "engine/object/Object.h"

namespace engine {
class Engine;
class SceneObject;
}  // namespace engine

namespace game {

class Gun;
class Visualization;

// Plays the game by itself with nothing but the pointer, as a player's finger would: it taps the
// screens' buttons ("Tap to play", "Next", "Retry"), holds the aim button, drags until the aim ray
// covers a target and lets go, level after level. It reads the scene to choose (object positions,
// colliders, the aim camera's angles, the buttons' screen rectangles) and never calls game code
// to shoot or to click: every effect goes through the pointer events it hands the sink.
//
// `frame()` is called once a frame, before the frame's input is applied; it looks at the scene as
// the previous frame left it. It does not own the loop, so a window can drive it as well as the
// headless runner.
class Autoplay {
public:
    using Sink = std::function<void(const engine::PointerEvent&)>;

    Autoplay(engine::Engine& engine, engine::Vec2 screenSize, Sink sink);

    // Makes one and hooks it onto the engine's input as the frame source (so the events it hands
    // over are applied in the same frame). The input's frame source must be free.
    static std::shared_ptr<Autoplay> attach(engine::Engine& engine, engine::Vec2 screenSize);

    void frame();

    // Levels seen to their end since the start, for a summary.
    long long levelsWon() const { return won_; }
    long long levelsFailed() const { return failed_; }
    // Shots fired in the level now playing, or in the one that has just ended.
    int shotsThisLevel() const { return shots_; }
    // For each of `targets`, whether the aim, turned within the aim camera's limits, can bring the
    // gun's ray onto it before anything else: the test by which the autoplayer takes a target as in
    // sight. It looks only; nothing of the play changes.
    std::vector<bool> aimReaches(const std::vector<engine::SceneObject*>& targets);

private:
    enum class Phase { Look, Tap, Aim, Settle };
    enum class Kind { Enemy, Bomb, Switch, Trapdoor };
    struct Target {
        engine::Ref<engine::SceneObject> object;
        Kind kind = Kind::Enemy;
    };
    // Where an enemy stood on the previous look, so that a walker is shot while it stands.
    struct Track {
        engine::Ref<engine::SceneObject> object;
        engine::Vec3 last{0};
        engine::Vec3 velocity{0};  // per second, over its last move
        double movedAt = 0;        // unscaled time of its last move
        double stillSince = 0;
        double stillFor(double now) const { return now - stillSince; }
    };
    struct Scan;

    void newLevel();
    void scan(Scan& s);
    void updateTracks(const Scan& s);
    Track* track(const engine::SceneObject* o);
    bool screenButton(const Scan& s);
    bool chooseTarget(const Scan& s, Target& out) const;
    bool aimPoint(const Scan& s, const Target& t, engine::Vec3& point) const;
    bool covers(const engine::Vec3& origin, const engine::Vec3& direction, const engine::SceneObject* target) const;
    bool readyToShoot(const Target& t, bool held);
    void aimStep(const Scan& s);
    void release(const Scan& s);
    void press(engine::Vec2 at);
    void move(engine::Vec2 to);
    void up();
    void endLevel(bool won);
    std::string levelName() const;

    engine::Engine& engine_;
    engine::Vec2 screen_;
    Sink sink_;

    Phase phase_ = Phase::Look;
    int sceneLoads_ = -1;
    engine::Vec2 pointer_{0, 0};
    bool held_ = false;
    double phaseStart_ = 0;     // unscaled time the phase began
    double settleUntil_ = 0;    // unscaled time before which no new shot starts
    double noTargetSince_ = -1;
    long long lastMoveFrame_ = 0;
    long long frame_ = 0;
    Target target_;
    bool blindShot_ = false;

    // Per level.
    std::vector<engine::Ref<engine::SceneObject>> spent_;  // one-shot devices already hit
    std::vector<Track> tracks_;
    engine::Ref<engine::SceneObject> lastButton_;
    engine::Vec2 lastButtonCentre_{-1, -1};
    int stableFrames_ = 0;
    bool levelOver_ = false;
    bool warnedBlind_ = false;
    int shots_ = 0;
    double levelStart_ = 0;
    long long won_ = 0, failed_ = 0;
};

}  // namespace game

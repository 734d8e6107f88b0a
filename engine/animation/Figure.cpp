/*
 * Builds a jointed body under an object and poses its parts from the state of the object's
 * Animator. onCreated copies the template and records each part's rest position and rotation; each
 * onUpdate then passes the animator's state and time to pose, which samples the matching tracks of
 * the PoseSet, blends from the previous state's pose and writes the result over the rest pose.
 * Tracks find parts by object name. The root comes first in parts_ and also carries facing_, the
 * heading that can follow the object's motion.
 */
#include "engine/animation/Figure.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/object/SceneObject.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Time.h"

namespace engine {

namespace {
float ease(float t) { return t * t * (3 - 2 * t); }

Vec3 mix(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }

// Turning speed of the body towards where it goes.
constexpr float kTurnDegreesPerSecond = 720;
// Slower than this along the ground counts as standing (units per second).
constexpr float kMovingSpeed = 0.3f;

// Brings an angle into -180 to 180. fmod keeps the sign, so both sides need a correction: 270
// becomes -90, and -270 becomes 90.
float wrapDegrees(float a) {
    a = std::fmod(a, 360.0f);
    if (a > 180) a -= 360;
    if (a < -180) a += 360;
    return a;
}
}  // namespace

// Each key may be left out and keeps its default. The range of time is checked by
// PoseSet::onLoaded, which can also compare neighbours.
void Codec<PoseKey>::read(PoseKey& v, const Json& j, const LoadContext& c, const std::string& p) {
    checkKnownKeys(j, c, p, {"time", "rotation", "offset"});
    v = PoseKey{};
    if (j.contains("time")) Codec<float>::read(v.time, j["time"], c, p + "/time");
    if (j.contains("rotation")) Codec<Vec3>::read(v.rotation, j["rotation"], c, p + "/rotation");
    if (j.contains("offset")) Codec<Vec3>::read(v.offset, j["offset"], c, p + "/offset");
}

Json Codec<PoseKey>::write(const PoseKey& v) {
    return {{"time", v.time}, {"rotation", Codec<Vec3>::write(v.rotation)}, {"offset", Codec<Vec3>::write(v.offset)}};
}

Json Codec<PoseKey>::schema() {
    return {{"type", "object"},
            {"additionalProperties", false},
            {"properties",
             {{"time", {{"type", "number"}, {"minimum", 0}, {"maximum", 1}}},
              {"rotation", Codec<Vec3>::schema()},
              {"offset", Codec<Vec3>::schema()}}}};
}

// The schema requires all three, but a missing one is accepted here and stays empty;
// PoseSet::onLoaded then refuses it with a pointer to the field.
void Codec<PoseTrack>::read(PoseTrack& v, const Json& j, const LoadContext& c, const std::string& p) {
    checkKnownKeys(j, c, p, {"state", "part", "keys"});
    v = PoseTrack{};
    if (j.contains("state")) Codec<std::string>::read(v.state, j["state"], c, p + "/state");
    if (j.contains("part")) Codec<std::string>::read(v.part, j["part"], c, p + "/part");
    if (j.contains("keys")) Codec<std::vector<PoseKey>>::read(v.keys, j["keys"], c, p + "/keys");
}

Json Codec<PoseTrack>::write(const PoseTrack& v) {
    return {{"state", v.state}, {"part", v.part}, {"keys", Codec<std::vector<PoseKey>>::write(v.keys)}};
}

Json Codec<PoseTrack>::schema() {
    return {{"type", "object"},
            {"required", {"state", "part", "keys"}},
            {"additionalProperties", false},
            {"properties",
             {{"state", {{"type", "string"}}},
              {"part", {{"type", "string"}}},
              {"keys", Codec<std::vector<PoseKey>>::schema()}}}};
}

// Figure::pose depends on these rules: it reads keys[0] without a check, and finds its place by
// walking rising times. Part names can't be checked here, since the set doesn't know which body it
// will move; pose warns about those.
void PoseSet::onLoaded() {
    const std::string file = Engine::exists() ? Engine::current().assets().displayFile(path()) : path() + ".json";
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const PoseTrack& t = tracks[i];
        const std::string at = "/fields/tracks/" + std::to_string(i);
        if (t.state.empty()) throw Error(file, at + "/state", "a track needs the state it plays in");
        if (t.part.empty()) throw Error(file, at + "/part", "a track needs the part it moves");
        if (t.keys.empty()) throw Error(file, at + "/keys", "a track needs at least one key");
        for (std::size_t k = 0; k < t.keys.size(); ++k) {
            const float time = t.keys[k].time;
            const std::string key = at + "/keys/" + std::to_string(k) + "/time";
            // The negated forms here and below refuse NaN too. Equal times are refused as well, so
            // two neighbouring keys always have a span above 0.
            if (!(time >= 0 && time <= 1)) throw Error(file, key, "a key's time is the state's normalized time, 0 to 1");
            if (k > 0 && !(time > t.keys[k - 1].time)) throw Error(file, key, "keys' times must rise");
        }
    }
}

// The first part of that name in parts_ order wins; parts whose object is gone are skipped.
int Figure::partIndex(const std::string& name) const {
    for (std::size_t i = 0; i < parts_.size(); ++i)
        if (SceneObject* o = parts_[i].object.get(); o && o->name() == name) return static_cast<int>(i);
    return -1;
}

// On failure parts_ stays empty, and onUpdate then does nothing.
void Figure::onCreated() {
    SceneObject* original = body.get();
    if (!original) {
        Log::warning("Figure " + object().path() + ": no body to copy");
        return;
    }
    SceneObject* copy = Engine::current().instantiate(*original, &object());
    if (!copy) return;
    // The poses name the parts as the template does, its root included.
    copy->setName(original->name());
    body_ = copy;
    // The object may be scaled to its collider's shape; the parts are drawn in units of the world.
    Vec3 scale{1};
    // Multiplies the scales from this object up to the top of the scene. Dividing the copy's own
    // scale by the product cancels them: under a total scale of 2, a body of scale 1 gets 0.5. A
    // zero axis is divided by 1 instead.
    for (const SceneObject* o = &object(); o; o = o->parent()) scale *= o->localScale();
    const Vec3 own = copy->localScale();
    copy->setLocalScale({own.x / (scale.x != 0 ? scale.x : 1), own.y / (scale.y != 0 ? scale.y : 1),
                         own.z / (scale.z != 0 ? scale.z : 1)});
    // The stack starts with the copy alone, so the root is parts_[0]; pose relies on that for the
    // facing. Positions and rotations are stored as the rest pose, before any pose is applied.
    std::vector<SceneObject*> stack{copy};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        parts_.push_back({o, o->localPosition(), o->localRotation()});
        for (auto& c : o->children()) stack.push_back(c.get());
    }
    root_ = copy;
    animator_ = object().getComponent<Animator>();
    // Starts from the current place, so the first update doesn't take the distance from the origin
    // for a step.
    lastPosition_ = object().position();
}

// Samples first, then handles a change of state, then the facing, and writes the parts last.
// `rotation` and `offset` hold this state's target for each part, while Part holds what was last
// shown.
void Figure::pose(const std::string& state, float normalizedTime, bool loop) {
    // A loop keeps only the fraction: 2.25 gives 0.25, and -0.25 gives 0.75. Otherwise the time is
    // held within 0 to 1.
    const float u = loop ? normalizedTime - std::floor(normalizedTime) : std::clamp(normalizedTime, 0.0f, 1.0f);
    std::vector<bool>& moved = moved_;
    std::vector<Vec3>& rotation = rotation_;
    std::vector<Vec3>& offset = offset_;
    // These are members so that their storage is reused from frame to frame; assign clears what
    // the last frame left.
    moved.assign(parts_.size(), false);
    rotation.assign(parts_.size(), Vec3(0));
    offset.assign(parts_.size(), Vec3(0));
    PoseSet* set = poses.get();
    // trackPart_ runs parallel to the set's tracks and saves a search by name each frame. It is
    // rebuilt only when a different set is assigned.
    if (set != indexed_) {
        trackPart_.clear();
        if (set)
            for (const PoseTrack& t : set->tracks) trackPart_.push_back(partIndex(t.part));
        indexed_ = set;
    }
    if (set)
        for (std::size_t n = 0; n < set->tracks.size(); ++n) {
            const PoseTrack& t = set->tracks[n];
            if (t.state != state) continue;
            const int i = trackPart_[n];
            if (i < 0) {
                // One flag serves all tracks, so a figure warns once, about the first missing part
                // it meets.
                if (!warned_)
                    Log::warning("Figure " + object().path() + ": the body has no part \"" + t.part + "\" for state \"" +
                                 state + "\"");
                warned_ = true;
                continue;
            }
            const auto& keys = t.keys;
            // The key at or before u, and the next one (wrapping in a loop, holding at the end otherwise).
            std::size_t a = 0;
            while (a + 1 < keys.size() && keys[a + 1].time <= u) ++a;
            const PoseKey& from = keys[a];
            const bool last = a + 1 >= keys.size();
            const PoseKey& to = last ? (loop ? keys.front() : keys[a]) : keys[a + 1];
            // Past the last key, a loop heads for the first key of the next round. With keys at 0
            // and 0.5 and u = 0.625, span is 1 - 0.5 + 0 = 0.5, the fraction 0.125 / 0.5 = 0.25,
            // and k after easing 0.15625. Without a loop the span is 0, so k is 0 and the last key
            // holds.
            const float span = last ? (loop ? 1 - from.time + to.time : 0) : to.time - from.time;
            const float k = span > 0 ? ease(std::clamp((u - from.time) / span, 0.0f, 1.0f)) : 0;
            const auto index = static_cast<std::size_t>(i);
            // If two tracks name the same state and part, the later one in the set wins.
            rotation[index] = mix(from.rotation, to.rotation, k);
            offset[index] = mix(from.offset, to.offset, k);
            moved[index] = true;
        }
    const float dt = static_cast<float>(Time::deltaTime());
    if (state != state_) {
        // A turn on the spot is kept as the facing, so the next state starts from where it ended.
        Part& root = parts_.front();
        // The turn moves from the root's pose into facing_, and is cleared there so that it isn't
        // counted twice.
        facing_ = wrapDegrees(facing_ + root.rotation.y);
        root.rotation.y = 0;
        // Blending starts from what is on screen, even halfway through an earlier blend, so a
        // quick change of state causes no jump.
        for (Part& p : parts_) p.fromRotation = p.rotation, p.fromOffset = p.offset;
        state_ = state;
        // With no blend time the new pose shows in this same frame, and the branch that divides by
        // blendTime isn't taken.
        blend_ = blendTime > 0 ? 0 : 1;
    } else if (blend_ < 1) {
        blend_ = std::min(1.0f, blend_ + dt / blendTime);
    }

    const bool followMotion = std::find(faceMotionIn.begin(), faceMotionIn.end(), state) != faceMotionIn.end();
    const Vec3 now = object().position();
    if (followMotion && dt > 0) {
        Vec3 step = now - lastPosition_;
        // The step is measured in the world; this turns it into the frame of the object's parent.
        // Height is then dropped, so climbing or falling doesn't affect the heading.
        if (SceneObject* parent = object().parent()) step = glm::inverse(parent->rotation()) * step;
        step.y = 0;
        // Compares distance with speed times dt: at 60 frames a second, a step of 0.005 units or
        // less leaves the facing alone.
        if (glm::length(step) > kMovingSpeed * dt) {
            // Both signs are flipped because facing 0 looks along -z; a step towards -x gives 90.
            const float want = glm::degrees(std::atan2(-step.x, -step.z));
            // Wrapping picks the short way round: from -170 to 170 is a turn of -20, not 340. At
            // 60 frames a second, 12 of those degrees are made in one frame, giving -182, which
            // wraps to 178.
            const float turn = wrapDegrees(want - facing_);
            const float most = kTurnDegreesPerSecond * dt;
            facing_ = wrapDegrees(facing_ + std::clamp(turn, -most, most));
        }
    }
    // Kept up to date in every state, so one that follows motion doesn't begin with a step
    // gathered over earlier frames.
    lastPosition_ = now;

    const float k = ease(blend_);
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        Part& p = parts_[i];
        SceneObject* o = p.object.get();
        if (!o) continue;
        // A part without a track in this state eases back to its rest pose.
        const Vec3 targetRotation = moved[i] ? rotation[i] : Vec3(0);
        const Vec3 targetOffset = moved[i] ? offset[i] : Vec3(0);
        p.rotation = mix(p.fromRotation, targetRotation, k);
        p.offset = mix(p.fromOffset, targetOffset, k);
        Quat q = p.restRotation * eulerToQuat(p.rotation);
        // The facing is multiplied on the left, so it turns the root about its parent's y axis,
        // outside the rest rotation and the pose.
        if (i == 0) q = eulerToQuat({0, facing_, 0}) * q;
        o->setLocalRotation(q);
        o->setLocalPosition(p.restPosition + p.offset);
    }
}

// Without an animator the state is "" and no loaded track matches it, so the body stands in its
// rest pose.
void Figure::onUpdate() {
    if (parts_.empty()) return;
    Animator* a = animator_.get();
    AnimatorController* c = a ? a->controller().get() : nullptr;
    const std::string state = a ? a->currentStateName() : std::string();
    const int index = c ? c->find(state) : -1;
    const bool loop = index >= 0 && c->states[static_cast<std::size_t>(index)].loop;
    pose(state, a ? a->normalizedTime() : 0, loop);
}

nlohmann::json Figure::dumpState() const { return {{"state", state_}, {"facing", facing_}}; }

void registerFigureTypes() {
    reflect<PoseSet>("PoseSet")
        .base<Asset>()
        .field("tracks", &PoseSet::tracks)
        .tooltip("How each part moves in each animator state: state, part (an object's name in the body), and keys "
                 "of time (the state's normalized time, 0-1), rotation (Euler degrees) and offset (units).");
    reflect<Figure>("Figure")
        .base<Component>()
        .field("body", &Figure::body)
        .tooltip("Template of the parts, copied under this object when it first lives in a scene.")
        .field("poses", &Figure::poses)
        .tooltip("The PoseSet that moves the parts by the state of the Animator on this object.")
        .field("blendTime", &Figure::blendTime)
        .unit("seconds")
        .atLeast(0)
        .tooltip("How long the parts ease from one state's pose into the next.")
        .field("faceMotionIn", &Figure::faceMotionIn)
        .tooltip("States in which the body turns to face where the object goes.");
}

}  // namespace engine

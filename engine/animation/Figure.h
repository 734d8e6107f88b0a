#pragma once
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/data/Asset.h"
#include "engine/data/Reflection.h"
#include "engine/data/TemplateRef.h"
#include "engine/object/Component.h"

namespace engine {

// One key of a part's pose: at `time` (the state's normalized time, 0 to 1) the part is turned by
// `rotation` (Euler degrees, on top of its pose in the figure's template) and moved by `offset`
// (units, in its parent's space).
struct PoseKey {
    float time = 0;
    Vec3 rotation{0};
    Vec3 offset{0};
};

// How one part moves while the animator plays one state. Keys rise in time; between two keys the
// pose eases, and a looping state wraps from the last key back to the first.
struct PoseTrack {
    std::string state;
    std::string part;  // the name of an object of the figure's body
    std::vector<PoseKey> keys;
};

// The poses of a figure, per animator state and part. A part that a state does not name stands in
// its template pose while that state plays.
class PoseSet : public Asset {
public:
    std::vector<PoseTrack> tracks;
    // Every track needs a state, a part and at least one key, its keys' times within 0 to 1 and
    // strictly rising.
    void onLoaded() override;
};

// A body made of parts, posed by the Animator on the same object: when the object first lives in
// a scene it copies `body` under itself (undoing the object's own scale, so that the parts keep
// their proportions whatever shape the object is scaled to), then every frame sets each part from
// `poses` at the animator's state and normalized time, easing into a new state over `blendTime`.
//
// In the states listed in `faceMotionIn` the body turns to face where the object goes along the
// ground; in the others it keeps the facing it had, so that a turn played on the spot (a half
// turn of the body's root) ends facing the way the next walk goes.
class Figure : public Component {
public:
    TemplateRef body;
    Ref<PoseSet> poses;
    float blendTime = 0.15f;  // seconds
    std::vector<std::string> faceMotionIn;

    // The copy of `body`, once made.
    SceneObject* bodyObject() const { return body_.get(); }
    float facing() const { return facing_; }

    nlohmann::json dumpState() const override;

protected:
    void onCreated() override;
    void onUpdate() override;

private:
    struct Part {
        Ref<SceneObject> object;
        Vec3 restPosition{0};
        Quat restRotation{1, 0, 0, 0};
        Vec3 rotation{0}, offset{0};          // the pose shown last
        Vec3 fromRotation{0}, fromOffset{0};  // where the blend into this state started
    };
    int partIndex(const std::string& name) const;
    void pose(const std::string& state, float normalizedTime, bool loop);

    Ref<SceneObject> body_;
    Ref<SceneObject> root_;
    Ref<Animator> animator_;
    std::vector<Part> parts_;
    // Per track of `poses`, the part it moves (-1: none), found once per pose set.
    const PoseSet* indexed_ = nullptr;
    std::vector<int> trackPart_;
    // This frame's pose, per part.
    std::vector<bool> moved_;
    std::vector<Vec3> rotation_, offset_;
    std::string state_;
    float blend_ = 1;  // 0 to 1 through the blend
    float facing_ = 0;  // degrees about y
    Vec3 lastPosition_{0};
    bool warned_ = false;
};

template <>
struct Codec<PoseKey> {
    static void read(PoseKey& v, const Json& j, const LoadContext& c, const std::string& p);
    static Json write(const PoseKey& v);
    static Json schema();
};

template <>
struct Codec<PoseTrack> {
    static void read(PoseTrack& v, const Json& j, const LoadContext& c, const std::string& p);
    static Json write(const PoseTrack& v);
    static Json schema();
};

void registerFigureTypes();

}  // namespace engine

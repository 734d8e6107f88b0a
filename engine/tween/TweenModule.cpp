/*
 * Connects curves and tweens to the engine's data and subsystem registries. The curve codec checks
 * and reads a curve from JSON, writes it back and describes its shape, while registerTweenTypes
 * makes the enums, the tween component and the tween subsystem known by name. Error messages carry
 * the path of the offending value, built up as reading goes deeper.
 */
#include "engine/data/Reflection.h"
#include "engine/runtime/Subsystem.h"
#include "engine/tween/CurveCodec.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/tween/TweenTypes.h"

namespace engine {

void Codec<AnimationCurve>::read(AnimationCurve& v, const Json& j, const LoadContext& c, const std::string& p) {
    if (!j.is_object()) c.fail(p, "expected a curve {\"keys\": [...]}, got " + describeJson(j));
    AnimationCurve out;
    // Unknown names are refused rather than skipped, so a misspelt wrap mode does not silently
    // become Clamp.
    for (auto& [k, value] : j.items())
        if (k != "keys" && k != "preWrapMode" && k != "postWrapMode") c.fail(p + "/" + k, "unknown key \"" + k + "\"");
    std::vector<Keyframe> keys;
    if (j.contains("keys")) {
        const Json& list = j["keys"];
        if (!list.is_array()) c.fail(p + "/keys", "expected a list of keys, got " + describeJson(list));
        for (std::size_t i = 0; i < list.size(); ++i) {
            // For the third key of a curve at path p this is p/keys/2; the member's name is added
            // behind it for an error inside an object key.
            const std::string kp = p + "/keys/" + std::to_string(i);
            const Json& key = list[i];
            Keyframe k;
            if (key.is_array()) {
                // Three numbers are refused because the tangents come as a pair: both or neither.
                if (key.size() != 2 && key.size() != 4) c.fail(kp, "expected [time, value] or [time, value, in, out]");
                float f[4] = {0, 0, 0, 0};
                readFloats(f, static_cast<int>(key.size()), key, c, kp);
                // The order follows Keyframe's members. [0.5, 2] fills only the first two slots,
                // giving time 0.5, value 2 and two flat tangents from the zeros in f.
                k = {f[0], f[1], f[2], f[3]};
            } else if (key.is_object()) {
                static const char* names[] = {"time", "value", "inTangent", "outTangent"};
                // Must stay in the same order as names, as the index found in one picks the slot
                // in the other.
                float* slots[] = {&k.time, &k.value, &k.inTangent, &k.outTangent};
                for (auto& [name, value] : key.items()) {
                    int which = -1;
                    for (int n = 0; n < 4; ++n)
                        if (name == names[n]) which = n;
                    if (which < 0) c.fail(kp + "/" + name, "unknown key \"" + name + "\"");
                    Codec<float>::read(*slots[which], value, c, kp + "/" + name);
                }
                // Tangents may be left out and stay 0, but a missing time or value would otherwise
                // pass as a key at 0.
                if (!key.contains("time") || !key.contains("value")) c.fail(kp, "a key needs \"time\" and \"value\"");
            } else {
                c.fail(kp, "expected a key, got " + describeJson(key));
            }
            keys.push_back(k);
        }
    }
    // Sorting happens here, so the data may list its keys in any order; the indices in error
    // messages are those of the list as written.
    out.setKeys(std::move(keys));
    if (j.contains("preWrapMode")) Codec<WrapMode>::read(out.preWrapMode, j["preWrapMode"], c, p + "/preWrapMode");
    if (j.contains("postWrapMode")) Codec<WrapMode>::read(out.postWrapMode, j["postWrapMode"], c, p + "/postWrapMode");
    v = std::move(out);
}

// Writes each key in the object form with all four numbers, even if it was read from the short
// array form, and in time order. A key read as [0.5, 2] comes back with both tangents given as 0.
Json Codec<AnimationCurve>::write(const AnimationCurve& v) {
    Json keys = Json::array();
    for (auto& k : v.keys())
        keys.push_back({{"time", k.time}, {"value", k.value}, {"inTangent", k.inTangent}, {"outTangent", k.outTangent}});
    return {{"keys", keys}, {"preWrapMode", Codec<WrapMode>::write(v.preWrapMode)},
            {"postWrapMode", Codec<WrapMode>::write(v.postWrapMode)}};
}

// Says only that "keys" is an array, without describing its items; the two forms a key may take
// are checked in read. Ruling out additional properties matches read's refusal of unknown names.
Json Codec<AnimationCurve>::schema() {
    return {{"type", "object"},
            {"properties",
             {{"keys", {{"type", "array"}}},
              {"preWrapMode", Codec<WrapMode>::schema()},
              {"postWrapMode", Codec<WrapMode>::schema()}}},
            {"additionalProperties", false}};
}

// The numbers in these tables repeat the values of the C++ enums and have to change along with
// them. Ease counts up from Linear = 1, so an ease inserted in the middle shifts each one after
// it, while WrapMode skips some values (2, 4, 8).
void registerTweenTypes() {
    reflectEnum<WrapMode>("WrapMode",
                          {{"Default", 0}, {"Clamp", 1}, {"Loop", 2}, {"PingPong", 4}, {"ClampForever", 8}});
    reflectEnum<Ease>("Ease", {{"Linear", 1},      {"InSine", 2},     {"OutSine", 3},     {"InOutSine", 4},
                               {"InQuad", 5},      {"OutQuad", 6},    {"InOutQuad", 7},   {"InCubic", 8},
                               {"OutCubic", 9},    {"InOutCubic", 10}, {"InQuart", 11},   {"OutQuart", 12},
                               {"InOutQuart", 13}, {"InExpo", 14},    {"OutExpo", 15},    {"InOutExpo", 16},
                               {"InBack", 17},     {"OutBack", 18},   {"InOutBack", 19},  {"InElastic", 20},
                               {"OutElastic", 21}, {"InOutElastic", 22}, {"InBounce", 23}, {"OutBounce", 24},
                               {"InOutBounce", 25}});
    reflectEnum<LoopType>("LoopType", {{"Restart", 0}, {"Yoyo", 1}});
    reflectEnum<TweenAnimationType>("TweenAnimationType",
                                    {{"Move", 0}, {"LocalMove", 1}, {"Scale", 2}, {"Color", 3}, {"Fade", 4}});
    // A tooltip, minimum or unit belongs to the field named just before it, so a new field must
    // not be put between a field and its notes. The loops field has no minimum because -1 means
    // endless.
    reflect<TweenAnimation>("TweenAnimation")
        .base<Component>()
        .field("animationType", &TweenAnimation::animationType)
        .tooltip("What is animated: Move (anchored position on UI), LocalMove, Scale, Color or Fade.")
        .field("endValue", &TweenAnimation::endValue)
        .tooltip("Position or scale to reach; for Fade, x is the alpha.")
        .field("endColor", &TweenAnimation::endColor)
        .tooltip("Colour to reach (Color).")
        .field("duration", &TweenAnimation::duration)
        .tooltip("Length of one run.")
        .min(0)
        .unit("seconds")
        .field("delay", &TweenAnimation::delay)
        .tooltip("Wait before the start.")
        .min(0)
        .unit("seconds")
        .field("easeType", &TweenAnimation::easeType)
        .tooltip("Easing of the run.")
        .field("loops", &TweenAnimation::loops)
        .tooltip("Runs in a row; -1 for ever.")
        .field("loopType", &TweenAnimation::loopType)
        .tooltip("Restart each run from the start, or Yoyo back and forth.")
        .field("isRelative", &TweenAnimation::isRelative)
        .tooltip("The end value is added to the start value.")
        .field("autoPlay", &TweenAnimation::autoPlay)
        .tooltip("Play when the object starts.")
        .field("autoKill", &TweenAnimation::autoKill)
        .tooltip("Throw the tween away when it completes (it cannot be replayed then).")
        .field("isRecyclable", &TweenAnimation::isRecyclable)
        .tooltip("A killed tween goes back to the pool for reuse.")
        .field("onComplete", &TweenAnimation::onComplete)
        .tooltip("Called each time the tween completes.")
        .method("Play", &TweenAnimation::Play)
        .method("Pause", &TweenAnimation::Pause)
        .method("Rewind", &TweenAnimation::Rewind)
        .method("Restart", &TweenAnimation::Restart)
        .method("Complete", &TweenAnimation::Complete);
    // The name is the one TweenSubsystem::name() returns.
    Subsystems::add("tween", 30, [] { return std::make_unique<TweenSubsystem>(); });
}

}  // namespace engine

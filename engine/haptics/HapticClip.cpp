/*
 * Turns the JSON list of a vibration clip into a checked HapticPattern and back, and describes the
 * same shape as a JSON schema. Reading checks each point in file order against the one before it,
 * and hands over the result only when the whole list has passed. It relies on `c.fail` not
 * returning, since later lines use what the earlier checks established.
 */
#include "engine/haptics/HapticClip.h"

namespace engine {

void Codec<HapticPattern>::read(HapticPattern& v, const Json& j, const LoadContext& c, const std::string& p) {
    if (!j.is_array()) c.fail(p, "expected a list of points {\"time\", \"intensity\", \"sharpness\"}, got " + describeJson(j));
    if (j.empty()) c.fail(p, "a haptic clip needs at least one point");
    HapticPattern out;
    for (std::size_t i = 0; i < j.size(); ++i) {
        const std::string at = p + "/" + std::to_string(i);
        const Json& e = j[i];
        if (!e.is_object()) c.fail(at, "expected a point {\"time\", \"intensity\", \"sharpness\"}, got " + describeJson(e));
        for (auto& [key, value] : e.items())
            if (key != "time" && key != "intensity" && key != "sharpness") c.fail(at + "/" + key, "unknown key");
        HapticPoint pt;
        // `slots` and `keys` are parallel: entry k of one belongs to entry k of the other, so both
        // must keep the same order.
        float* slots[] = {&pt.time, &pt.intensity, &pt.sharpness};
        const char* keys[] = {"time", "intensity", "sharpness"};
        for (int k = 0; k < 3; ++k) {
            if (!e.contains(keys[k])) c.fail(at, std::string("the point has no \"") + keys[k] + "\"");
            Codec<float>::read(*slots[k], e[keys[k]], c, at + "/" + keys[k]);
        }
        if (pt.time < 0) c.fail(at + "/time", "a point's time cannot be negative (seconds from the clip's start)");
        // Times must strictly rise, so a repeated time is refused too. The comparison uses the
        // stored floats, while the message quotes the file's own numbers. `i > 0` keeps `back()`
        // off an empty list.
        if (i > 0 && pt.time <= out.points.back().time)
            c.fail(at + "/time", "out of order: " + e["time"].dump() + " s does not come after the previous point's " +
                                     j[i - 1]["time"].dump() + " s");
        if (pt.intensity < 0 || pt.intensity > 1) c.fail(at + "/intensity", "out of range: intensity runs from 0 to 1");
        if (pt.sharpness < 0 || pt.sharpness > 1) c.fail(at + "/sharpness", "out of range: sharpness runs from 0 to 1");
        out.points.push_back(pt);
    }
    v = std::move(out);
}

Json Codec<HapticPattern>::write(const HapticPattern& v) {
    Json out = Json::array();
    for (auto& pt : v.points) out.push_back({{"time", pt.time}, {"intensity", pt.intensity}, {"sharpness", pt.sharpness}});
    return out;
}

// The schema covers keys and ranges but not the rising order of times; only `read` checks that.
Json Codec<HapticPattern>::schema() {
    Json number01 = {{"type", "number"}, {"minimum", 0}, {"maximum", 1}};
    return {{"type", "array"},
            {"minItems", 1},
            {"items",
             {{"type", "object"},
              {"required", {"time", "intensity", "sharpness"}},
              {"additionalProperties", false},
              {"properties", {{"time", {{"type", "number"}, {"minimum", 0}}}, {"intensity", number01}, {"sharpness", number01}}}}}};
}

// Takes what follows the last slash; a path without one is returned whole.
std::string HapticClip::name() const {
    const std::string& p = path();
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace engine

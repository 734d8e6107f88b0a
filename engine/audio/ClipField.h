#pragma once
#include "engine/audio/AudioClip.h"
#include "engine/data/Reflection.h"

namespace engine {

// A clip in data is the WAV file's path under the content folder: "Sounds/Shot.wav". It is read
// when the asset or scene is, so a bad WAV stops the load with the file that names it.
template <>
struct Codec<AudioClipPtr> {
    static void read(AudioClipPtr& v, const Json& j, const LoadContext& c, const std::string& p);
    static Json write(const AudioClipPtr& v) { return v ? Json(v->name()) : Json(nullptr); }
    static Json schema() { return {{"type", {"string", "null"}}, {"pattern", "\\.wav$"}}; }
};

// Loads `path` (under the content folder) as a clip; throws engine::Error naming the WAV file.
AudioClipPtr loadContentClip(const std::string& contentDir, const std::string& path);

}  // namespace engine

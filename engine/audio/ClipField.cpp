/*
 * Loads the clip named by a path in scene or asset data and queues it for preparation. Errors from
 * the path checks or the loader are caught and reported again at the field's place in the data.
 */
#include "engine/audio/ClipField.h"

#include <filesystem>

#include "engine/audio/AudioSubsystem.h"
#include "engine/runtime/Engine.h"

namespace engine {

AudioClipPtr loadContentClip(const std::string& contentDir, const std::string& path) {
    const std::filesystem::path rel(path);
    if (rel.is_absolute() || path.empty())
        throw Error("the clip \"" + path + "\" must be a path under the content folder");
    // Compared part by part: "Sounds/../Shot.wav" is refused, while a name such as "a..b.wav"
    // passes.
    for (const auto& part : rel)
        if (part == "..") throw Error("the clip \"" + path + "\" must stay inside the content folder");
    const std::string file = (std::filesystem::path(contentDir) / rel).string();
    // The clip is named by its relative path, so write() gives back the text that was read.
    return AudioClip::load(file, path);
}

void Codec<AudioClipPtr>::read(AudioClipPtr& v, const Json& j, const LoadContext& c, const std::string& p) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    if (!j.is_string()) c.fail(p, "expected the path of a WAV file, like \"Sounds/Shot.wav\", got " + describeJson(j));
    if (!Engine::exists()) c.fail(p, "sound clips load only with a running engine");
    try {
        v = loadContentClip(Engine::current().assets().contentDir(), j.get<std::string>());
        if (auto* audio = Engine::current().subsystem<AudioSubsystem>()) audio->prepareSoon(v);
    } catch (const Error& e) {
        c.fail(p, e.what());
    }
}

}  // namespace engine

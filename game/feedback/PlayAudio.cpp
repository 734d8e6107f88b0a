/*
 * Plays sound descriptions on a pool of reusable audio sources. Load builds the persistent root,
 * fills the pool and starts the music; until then requests are refused with a warning. Each
 * request takes the first idle source or adds one to the pool, which nothing here shrinks.
 */
#include "game/feedback/PlayAudio.h"

#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "game/app/AppLogs.h"

namespace game {

void PlayAudio::Load() {
    auto& engine = engine::Engine::current();
    engine::SceneObject* root = engine.createObject(kParentName);
    engine.dontDestroyOnLoad(root);
    root->setHideFlags(engine::HideFlags::HideInHierarchy);
    // Set before the loop because _createNewInstance parents each source to it;
    // PlaySoundWithReturn also reads it as the sign that Load has run.
    parent = root;
    for (int i = 0; i < kInitialSources; ++i) _createNewInstance();
    // The music source never enters audioSources, so no sound effect can take it over.
    if (AudioClipScriptable* m = music.get(); m && m->clip) {
        engine::SceneObject* o = engine.createObject("Music", root);
        auto* source = o->addComponent<engine::AudioSource>();
        source->playOnAwake = false;
        source->setClip(m->clip);
        source->setLoop(true);
        source->setVolume(m->volume);
        source->Play();
        musicSource_ = engine::Ref<engine::AudioSource>(source);
    } else if (music.get()) {
        AppLogs::Warning("PlayAudio: the music \"" + music->path() + "\" has no clip; no music plays.", true);
    }
}

engine::AudioSource* PlayAudio::_createNewInstance() {
    engine::SceneObject* o = engine::Engine::current().createObject("AudioSource", parent.get());
    auto* source = o->addComponent<engine::AudioSource>();
    source->playOnAwake = false;
    source->setLoop(false);
    source->setVolume(0);
    source->Stop();
    audioSources.emplace_back(source);
    return source;
}

void PlayAudio::PlaySound(AudioClipScriptable* audio) { (void)PlaySoundWithReturn(audio); }

engine::AudioSource* PlayAudio::PlaySoundWithReturn(AudioClipScriptable* audio) {
    // A callback entry whose sound description is missing or was never set: refuse, keep playing.
    if (!audio) {
        AppLogs::Warning("PlayAudio: no sound description to play; nothing played.", true);
        return nullptr;
    }
    // audio is non-null from here on, which the path in the messages relies on.
    if (!parent) {
        AppLogs::Warning("PlayAudio: \"" + audio->path() + "\" asked for before the sound service loaded; nothing played.", true);
        return nullptr;
    }
    if (!audio->clip) {
        AppLogs::Warning("PlayAudio: \"" + audio->path() + "\" has no clip; nothing played.", true);
        return nullptr;
    }
    // Free means not playing: a finished one-shot frees its source, a looping sound keeps it.
    engine::AudioSource* source = nullptr;
    // With the first two sources busy the third is taken; with all ten busy an eleventh is
    // created.
    for (auto& s : audioSources)
        if (engine::AudioSource* a = s.get(); a && !a->isPlaying()) {
            source = a;
            break;
        }
    if (!source) source = _createNewInstance();
    // A reused source still holds its last sound's settings, so all three are overwritten;
    // otherwise a one-shot could inherit a loop.
    source->setClip(audio->clip);
    source->setLoop(audio->loop);
    source->setVolume(audio->volume);
    source->Play();
    return source;
}

// Accepts the null of a refused play. Once stopped, the source may be given to another sound, so a
// pointer kept longer can stop the wrong one.
void PlayAudio::StopSound(engine::AudioSource* audioSource) {
    if (audioSource) audioSource->Stop();
}

// Skips references whose source is gone, and leaves out the music.
std::vector<engine::AudioSource*> PlayAudio::sources() const {
    std::vector<engine::AudioSource*> out;
    for (auto& s : audioSources)
        if (engine::AudioSource* a = s.get()) out.push_back(a);
    return out;
}

}  // namespace game

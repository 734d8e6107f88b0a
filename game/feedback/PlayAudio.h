#pragma once
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/data/Asset.h"
#include "engine/object/SceneObject.h"
#include "game/feedback/AudioClipScriptable.h"
#include "game/loader/Loadable.h"

namespace game {

// The sound service: a pool of audio sources under one hidden object that lives for the whole
// run, playing sound descriptions handed to it by callback lists.
class PlayAudio : public engine::Asset, public ILoadable {
public:
    static constexpr int kInitialSources = 10;
    static constexpr const char* kParentName = "AudioManager --------------------";

    // Played from the start, looping, for the whole run, on a source of its own beside the pool;
    // the sound setting's mute of the mixer silences it with the rest.
    engine::Ref<AudioClipScriptable> music;

    int priority() const override { return 2; }
    void Load() override;

    void PlaySound(AudioClipScriptable* audio);
    // The source that plays it, so that a looping sound can be stopped; null when refused.
    engine::AudioSource* PlaySoundWithReturn(AudioClipScriptable* audio);
    void StopSound(engine::AudioSource* audioSource);

    engine::SceneObject* parentObject() const { return parent.get(); }
    std::vector<engine::AudioSource*> sources() const;

private:
    engine::AudioSource* _createNewInstance();
    engine::Ref<engine::AudioSource> musicSource_;
    engine::Ref<engine::SceneObject> parent;
    std::vector<engine::Ref<engine::AudioSource>> audioSources;
};

}  // namespace game

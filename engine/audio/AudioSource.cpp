/*
 * Ties a component's clip, volume and loop to one voice of the subsystem's mixer. The voice is
 * joined at first use and given back once; every access goes through withVoice(), which holds the
 * device lock. Setters store the field, then push() copies all three over.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioSubsystem.h"
#include "engine/core/Log.h"
#include "engine/object/SceneObject.h"
#include "engine/runtime/Engine.h"

namespace engine {

AudioSource::~AudioSource() {
    if (audio_) audio_->leave(this, voice_);
}

// A source joins the mixer when first used, so that one set up in code before its object's
// creation hook has run plays all the same.
bool AudioSource::ensureVoice() {
    if (audio_) return true;
    // A missing engine is not remembered, so a later call tries again; a missing subsystem is, so
    // the warning comes once.
    if (joinRefused_ || !Engine::exists()) return false;
    audio_ = Engine::current().subsystem<AudioSubsystem>();
    if (!audio_) {
        joinRefused_ = true;
        Log::warning("AudioSource on " + object().path() + ": this engine has no audio subsystem; it stays silent");
        return false;
    }
    voice_ = audio_->join(this);
    // audio_ is already set, so the ensureVoice() inside push() returns at once and does not
    // recurse.
    push();
    return true;
}

void AudioSource::onCreated() {
    if (playOnAwake) Play();
}

// Clearing audio_ keeps the destructor from releasing the voice a second time.
void AudioSource::onDestroyed() {
    if (audio_) audio_->leave(this, voice_);
    audio_ = nullptr;
    voice_ = -1;
}

void AudioSource::push() {
    if (!ensureVoice()) return;
    audio_->prepareSoon(clip);
    audio_->withVoice(voice_, [&](Mixer::Voice& v) {
        // The cursor goes back only for a different clip, so a change of volume or loop does not
        // restart the sound.
        if (v.clip != clip) {
            v.clip = clip;
            v.cursor = 0;
        }
        v.volume = volume;
        v.loop = loop;
        if (!clip) v.playing = false;
    });
}

void AudioSource::Play() {
    if (!ensureVoice()) return;
    // Made on the frame loop, its opening here, the rest before the frames that play it.
    audio_->prepareFirst(clip);
    audio_->withVoice(voice_, [&](Mixer::Voice& v) {
        v.clip = clip;
        v.volume = volume;
        v.loop = loop;
        v.cursor = 0;
        // Without a clip, or with one of zero frames, the voice is left not playing.
        v.playing = clip && clip->frames() > 0;
    });
}

void AudioSource::Stop() {
    if (!audio_) return;
    audio_->withVoice(voice_, [](Mixer::Voice& v) {
        v.playing = false;
        v.cursor = 0;
    });
}

bool AudioSource::isPlaying() const {
    if (!audio_) return false;
    return audio_->withVoice(voice_, [](Mixer::Voice& v) { return v.playing; });
}

void AudioSource::setClip(AudioClipPtr c) {
    clip = std::move(c);
    push();
}
void AudioSource::setVolume(float v) {
    volume = v;
    push();
}
void AudioSource::setLoop(bool l) {
    loop = l;
    push();
}

nlohmann::json AudioSource::dumpState() const {
    return {{"clip", clip ? nlohmann::json(clip->name()) : nlohmann::json(nullptr)},
            {"volume", volume},
            {"loop", loop},
            {"playing", isPlaying()}};
}

}  // namespace engine

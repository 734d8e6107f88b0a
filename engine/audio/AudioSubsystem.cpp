/*
 * Runs the output device and the queue of clips still to be made, and hands out mixer voices to
 * sources. The subsystem starts on a silent device, boot() may swap in a real one, and shutdown()
 * swaps back. Each endOfFrame() first spends a fixed budget on the queue, then advances the
 * device.
 */
#include "engine/audio/AudioSubsystem.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/data/Reflection.h"
#include "engine/object/SceneObject.h"
#include "engine/runtime/Engine.h"

namespace engine {

AudioSubsystem::AudioSubsystem() : device_(std::make_unique<SilentAudioDevice>(mixer_)) {}

AudioSubsystem::~AudioSubsystem() {
    device_.reset();
    // Sources that outlive the subsystem lose their pointer to it, so their destructors do not
    // call leave() on a dead object.
    for (auto& s : sources_)
        if (AudioSource* a = s.get()) a->audio_ = nullptr;
}

// The one place the backend is chosen: a speaker when the application has a window, the silent
// device otherwise or when no output can be opened.
namespace {
AudioSubsystem::Output& output() {
    static AudioSubsystem::Output chosen;
    return chosen;
}
}  // namespace

void AudioSubsystem::setOutput(Output o) { output() = std::move(o); }

void AudioSubsystem::boot(Engine&) {
    std::string why;
    if (!output()) return;
    // If the factory returns null, the silent device made by the constructor stays in place.
    if (auto d = output()(mixer_, why)) device_ = std::move(d);
    else Log::warning("audio: no output device (" + why + "); sound is mixed silently");
}

void AudioSubsystem::prepareSoon(const AudioClipPtr& clip) {
    if (!clip || clip->prepared() || !device_->mixes()) return;
    // The queue is served from its back, so entering at the front keeps load order: A, B, C are
    // stored as C, B, A. Entries are weak and do not keep a clip alive.
    toPrepare_.insert(toPrepare_.begin(), clip);
}

void AudioSubsystem::prepareFirst(const AudioClipPtr& clip) {
    if (!clip || clip->prepared() || !device_->mixes()) return;
    (void)clip->prepare(kPrepareOnPlay);
    // Drops the clip's earlier entries before it goes to the back, where endOfFrame() takes its
    // next one.
    std::erase_if(toPrepare_, [&](const auto& w) { return w.lock() == clip; });
    if (!clip->prepared()) toPrepare_.push_back(clip);
}

void AudioSubsystem::endOfFrame(Engine& engine) {
    // Before the device mixes this frame's sound, so that a clip started this frame is ahead of it.
    std::size_t budget = kPrepareFramesPerFrame;
    // What one clip leaves over goes to the next: with 500 frames to make, the first uses 500 of
    // 2048 and 1548 remain.
    while (budget > 0 && !toPrepare_.empty()) {
        AudioClipPtr clip = toPrepare_.back().lock();
        if (!clip || clip->prepared()) {
            toPrepare_.pop_back();
            continue;
        }
        // A clip that fails reports its whole length, which can exceed the budget; the min keeps
        // the unsigned value from wrapping.
        budget -= std::min(budget, clip->prepare(budget));
    }
    device_->advance(engine.clock().unscaledDeltaTime);
}

void AudioSubsystem::shutdown(Engine&) {
    // A device must remain, because sources that leave after shutdown still lock it.
    device_ = std::make_unique<SilentAudioDevice>(mixer_);
    toPrepare_.clear();
}

int AudioSubsystem::join(AudioSource* source) {
    sources_.emplace_back(source);
    device_->lock();
    const int id = mixer_.acquire();
    device_->unlock();
    return id;
}

void AudioSubsystem::leave(AudioSource* source, int voice) {
    // Entries whose source is already gone are swept out too.
    std::erase_if(sources_, [&](auto& s) { return s.get() == source || !s; });
    if (voice < 0) return;
    device_->lock();
    mixer_.release(voice);
    device_->unlock();
}

std::vector<AudioSource*> AudioSubsystem::sources() const {
    std::vector<AudioSource*> out;
    for (auto& s : sources_)
        if (AudioSource* a = s.get()) out.push_back(a);
    return out;
}

nlohmann::json AudioSubsystem::dump() const {
    nlohmann::json list = nlohmann::json::array();
    for (AudioSource* s : sources()) {
        nlohmann::json entry = s->dumpState();
        entry["object"] = s->object().path();
        list.push_back(std::move(entry));
    }
    return {{"device", device_->kind()}, {"muted", mixer_.muted()}, {"sources", list}};
}

void registerAudioTypes() {
    reflect<AudioSource>("AudioSource")
        .base<Component>()
        .field("clip", &AudioSource::clip)
        .tooltip("WAV file under the content folder (16-bit PCM, mono or stereo).")
        .field("volume", &AudioSource::volume).min(0)
        .tooltip("Playback volume, 0 silent to 1 full.")
        .field("loop", &AudioSource::loop)
        .tooltip("Repeat the clip until stopped.")
        .field("playOnAwake", &AudioSource::playOnAwake)
        .tooltip("Start playing when the component is created.")
        .method("Play", &AudioSource::Play)
        .method("Stop", &AudioSource::Stop);
    Subsystems::add("audio", 40, [] { return std::make_unique<AudioSubsystem>(); });
}

}  // namespace engine

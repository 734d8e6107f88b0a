#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/Mixer.h"
#include "engine/object/Object.h"
#include "engine/runtime/Subsystem.h"

namespace engine {

class AudioSource;

// Owns the mixer and the output device; every AudioSource plays through it.
class AudioSubsystem : public Subsystem {
public:
    AudioSubsystem();
    ~AudioSubsystem() override;
    std::string name() const override { return "audio"; }
    void boot(Engine& engine) override;
    void endOfFrame(Engine& engine) override;
    void shutdown(Engine& engine) override;
    nlohmann::json dump() const override;

    // Where the next engine's sound goes, chosen by the application at start-up (a platform's
    // speaker, a file): null, the default, mixes into the silent device, as does a factory that
    // returns null (with the reason).
    using Output = std::function<std::unique_ptr<AudioDevice>(Mixer& mixer, std::string& why)>;
    static void setOutput(Output output);

    AudioDevice& device() { return *device_; }
    Mixer& mixer() { return mixer_; }
    // The sources alive, in the order they joined.
    std::vector<AudioSource*> sources() const;

    // Clips are made ready for the mixer a piece at a time at the end of each frame, this many
    // frames of sound in all per frame (a 24th of a second: the explosion's recipe takes about
    // 0.04 ms for it on a desktop core, a tenth of a drawn frame in the browser), so that no frame
    // does a whole clip's work; the shipped sounds are made within two seconds of their load. A clip
    // that starts to play goes first, with its opening made at once.
    static constexpr std::size_t kPrepareFramesPerFrame = 2048;
    static constexpr std::size_t kPrepareOnPlay = 2048;
    // A clip loaded is made in the frames after, in load order, when the device mixes at all.
    void prepareSoon(const AudioClipPtr& clip);
    void prepareFirst(const AudioClipPtr& clip);
    std::size_t clipsToPrepare() const { return toPrepare_.size(); }

    // Used by AudioSource, under the device lock.
    int join(AudioSource* source);
    void leave(AudioSource* source, int voice);
    template <class F>
    auto withVoice(int voice, F&& f) {
        device_->lock();
        struct Unlock {
            AudioDevice* d;
            ~Unlock() { d->unlock(); }
        } unlock{device_.get()};
        return f(mixer_.voice(voice));
    }

private:
    // The device before the mixer in destruction order: a real device's thread mixes until closed.
    Mixer mixer_;
    std::unique_ptr<AudioDevice> device_;
    std::vector<Ref<AudioSource>> sources_;
    std::vector<std::weak_ptr<const AudioClip>> toPrepare_;  // the next first
};

void registerAudioTypes();

}  // namespace engine

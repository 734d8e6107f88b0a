#pragma once
#include "engine/audio/ClipField.h"
#include "engine/object/Component.h"

namespace engine {

class AudioSubsystem;

// Plays one clip at a time through the engine's mixer. Its playing state is the mixer's: a clip
// without loop stops being played once it has played through, on a speaker or on the silent device.
class AudioSource : public Component {
public:
    AudioClipPtr clip;
    float volume = 1;         // 0 silent to 1 full
    bool loop = false;
    bool playOnAwake = true;  // start playing when the component is created

    ~AudioSource() override;

    // From the start of the clip; a source with no clip stays silent and not playing.
    void Play();
    void Stop();
    bool isPlaying() const;
    // Clip, volume and loop take effect on a playing source too.
    void setClip(AudioClipPtr c);
    void setVolume(float v);
    void setLoop(bool l);

    nlohmann::json dumpState() const override;

protected:
    void onCreated() override;
    void onDestroyed() override;

private:
    friend class AudioSubsystem;
    void push();  // hands clip, volume and loop to the voice
    bool ensureVoice();
    bool joinRefused_ = false;
    AudioSubsystem* audio_ = nullptr;
    int voice_ = -1;
};

}  // namespace engine

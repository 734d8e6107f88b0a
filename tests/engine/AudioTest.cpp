/*
 * Follows sound from its source to the device: WAV bytes are parsed or checked, clips turn them
 * into stereo floats at the device rate, and a mixer plays the clips as voices for the engine's
 * audio sources. Recipes in .synth files are the other origin of a clip, made whole or in pieces.
 * Types must be registered before an Engine is made. Tests that choose their own output set it
 * before making the Engine and clear it once that Engine is gone, because the setting is shared by
 * the whole process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "engine/EngineModule.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSubsystem.h"
#include "engine/audio/Synth.h"
#include "engine/audio/Wav.h"
#include "engine/audio/WavSink.h"
#include "engine/core/Application.h"
#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/runtime/Engine.h"
#include "tests/support/TempContent.h"

using engine::PcmData;

namespace {

// Makes a sine of amplitude 8000, the same in each channel. The phase moves 0.05 radians a frame
// at any rate, so the rate changes the pitch but not the sample values.
PcmData tone(int rate, int channels, double seconds) {
    PcmData p;
    p.rate = rate;
    p.channels = channels;
    // The cast drops a part frame: 0.01 s at 7999 Hz gives 79 frames.
    const auto frames = static_cast<std::size_t>(seconds * rate);
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            p.samples.push_back(static_cast<std::int16_t>(8000 * std::sin(0.05 * static_cast<double>(i))));
    return p;
}

// Rewrites two header fields of a WAV whose format chunk comes first: the format code at byte 20
// and the bits per sample at byte 34, both little-endian. Only the low byte of the bits is
// written, so they must stay below 256. The bytes are taken by value, which leaves the caller's
// good file as it was.
std::vector<std::uint8_t> withFormat(std::vector<std::uint8_t> bytes, std::uint16_t format, std::uint16_t bits) {
    bytes[20] = static_cast<std::uint8_t>(format);
    bytes[21] = static_cast<std::uint8_t>(format >> 8);
    bytes[34] = static_cast<std::uint8_t>(bits);
    return bytes;
}

// Gives each test its own engine with one scene and an empty content folder.
class Audio : public ::testing::Test {
protected:
    // Builds the clip straight from samples, with no file behind it. Clip and loop are set after
    // the component is added, and the source stays stopped until the test calls Play.
    engine::AudioSource* source(const PcmData& pcm, bool loop) {
        auto* o = engine.createObject("Speaker");
        auto* s = o->addComponent<engine::AudioSource>();
        s->setClip(std::make_shared<const engine::AudioClip>("test.wav", pcm));
        s->setLoop(loop);
        return s;
    }
    // Before the engine is made: the subsystems it gets are the ones registered by then.
    bool registered = (engine::registerEngineTypes(), true);
    // Declared before the engine, so the folder exists when the engine is given its path and is
    // still there while the engine is destroyed.
    TempContent content;
    engine::Engine engine{engine::EngineOptions{content.dir()}};
    engine::Scene& scene = engine.createScene("Test");
};

}  // namespace

TEST(Wav, RoundTripsMonoAndStereoAndResamplesToTheDeviceRate) {
    for (int channels : {1, 2}) {
        const PcmData pcm = tone(22050, channels, 0.5);
        const auto bytes = engine::encodeWav(pcm);
        const PcmData back = engine::parseWav(bytes, "t.wav");
        EXPECT_EQ(back.rate, 22050);
        EXPECT_EQ(back.channels, channels);
        EXPECT_EQ(back.samples, pcm.samples);
        const engine::AudioClip clip("t.wav", back);
        // Half a second is 11025 frames at 22050 Hz and 24000 at the device's 48000 Hz; a frame
        // counts once however many channels it has.
        EXPECT_EQ(clip.frames(), std::size_t(24000));
        EXPECT_NEAR(clip.length(), 0.5, 1e-9);
    }
}

// A clip stored at the device rate is taken sample for sample, each channel to its side.
TEST(Wav, AClipAtTheDeviceRateIsTakenAsItIs) {
    PcmData mono;
    mono.rate = engine::AudioClip::kDeviceRate;
    mono.channels = 1;
    mono.samples = {0, 16384, -32768, 32767};
    const engine::AudioClip m("m.wav", mono);
    // Samples are divided by 32768, so 16384 becomes 0.5 and -32768 becomes -1, while 32767 stays
    // just below 1. Each mono sample appears twice, once for the left and once for the right.
    EXPECT_EQ(m.stereo(), (std::vector<float>{0, 0, 0.5f, 0.5f, -1, -1, 32767 / 32768.0f, 32767 / 32768.0f}));
    // The same four samples now make two frames: 0 and 0.5, then -1 and nearly 1.
    PcmData stereo = mono;
    stereo.channels = 2;
    const engine::AudioClip s("s.wav", stereo);
    EXPECT_EQ(s.stereo(), (std::vector<float>{0, 0.5f, -1, 32767 / 32768.0f}));
}

TEST(Wav, BadFilesAreLoadErrorsNamingTheFile) {
    const auto good = engine::encodeWav(tone(48000, 1, 0.1));
    auto cut = good;
    // The data chunk still claims its 9600 bytes, but 101 of them are gone.
    cut.resize(cut.size() - 101);
    // Each case pairs a file with part of the message it must give. The one cut to 30 bytes ends
    // inside the format chunk, and the rates of 7999 and 192001 Hz lie one outside the accepted
    // range, whose two ends are tried at the end of this test.
    const std::pair<std::vector<std::uint8_t>, std::string> cases[] = {
        {cut, "truncated"},
        {{good.begin(), good.begin() + 30}, "truncated"},
        {withFormat(good, 3, 32), "not PCM (format code 3)"},
        {withFormat(good, 1, 8), "8 bits per sample"},
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, "not a WAV file"},
        {engine::encodeWav(tone(1, 1, 10)), "a sample rate of 1 Hz; a sound runs at 8000 to 192000 Hz"},
        {engine::encodeWav(tone(7999, 1, 0.01)), "a sample rate of 7999 Hz"},
        {engine::encodeWav(tone(192001, 1, 0.01)), "a sample rate of 192001 Hz"},
    };
    TempContent dir;
    for (auto& [bytes, fragment] : cases) {
        try {
            (void)engine::parseWav(bytes, "content/Sounds/Bad.wav");
            ADD_FAILURE() << fragment;
        } catch (const engine::Error& e) {
            // parseWav has only bytes, so the error carries the name it was given; checkWav below
            // opens a file and reports that file's path.
            EXPECT_EQ(e.file(), "content/Sounds/Bad.wav");
            EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
        }
        // The load-time check reads the file a chunk header at a time, and says the same.
        const std::string file = dir.file("Bad.wav");
        // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
        // before checkWav opens the file.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        try {
            (void)engine::checkWav(file);
            ADD_FAILURE() << "checked: " << fragment;
        } catch (const engine::Error& e) {
            EXPECT_EQ(e.file(), file);
            EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
        }
    }
    // A chunk before the format that outruns the check's first read: the headers after it are
    // read where they are, whole, and the clip is told as it is.
    auto padded = good;
    // The length is little-endian: 0x88, 0x13 is 0x1388, which is 5000. Finding the format means
    // skipping that many bytes.
    std::vector<std::uint8_t> pad = {'L', 'I', 'S', 'T', 0x88, 0x13, 0, 0};  // 5,000 bytes
    pad.resize(pad.size() + 5000, 0);
    // Byte 12 is just past the RIFF and WAVE marks, so the new chunk lands ahead of the format
    // chunk.
    padded.insert(padded.begin() + 12, pad.begin(), pad.end());
    const std::string paddedFile = dir.file("Padded.wav");
    std::ofstream(paddedFile, std::ios::binary).write(reinterpret_cast<const char*>(padded.data()),
                                                       static_cast<std::streamsize>(padded.size()));
    const engine::WavInfo padInfo = engine::checkWav(paddedFile);
    EXPECT_EQ(padInfo.rate, 48000);
    EXPECT_EQ(padInfo.channels, 1);
    // 0.1 s at 48000 Hz; the padding must not be counted as sound.
    EXPECT_EQ(padInfo.frames, std::size_t(4800));
    EXPECT_THROW((void)engine::readWav("/nonexistent/x.wav"), engine::Error);
    // A folder where the sound should be says so, with the file's name.
    const std::string folder = std::filesystem::temp_directory_path() / "satchel-wav-folder.wav";
    std::filesystem::create_directories(folder);
    try {
        (void)engine::readWav(folder);
        ADD_FAILURE() << "a folder was read as a sound";
    } catch (const engine::Error& e) {
        EXPECT_EQ(std::string(e.what()), folder + ": is a folder, not a file");
    }
    std::filesystem::remove(folder);
    for (int rate : {8000, 192000}) EXPECT_NO_THROW((void)engine::parseWav(engine::encodeWav(tone(rate, 2, 0.01)), "ok.wav"));
}

// However long a file says it is, a clip takes at most ten minutes of device frames.
TEST(Wav, AClipLongerThanTheCapIsALoadErrorNotAHugeAllocation) {
    PcmData pcm;
    pcm.rate = 8000;
    pcm.channels = 1;
    // One second past the cap. At 8000 Hz the input stays small, while the clip at the device rate
    // would need six times as many frames.
    pcm.samples.assign(8000u * (engine::AudioClip::kMaxSeconds + 1), 0);
    EXPECT_THROW(engine::AudioClip("Sounds/Long.wav", pcm), engine::Error);
    pcm.samples.resize(8000u * 2);
    EXPECT_NO_THROW(engine::AudioClip("Sounds/Short.wav", pcm));
}

// A clip from a file is checked at load and read again when it first plays, into the same frames
// a clip made from the samples has; a file gone or changed in between plays silence of the
// length given at load, with an error naming it, and a bad file is still a load error.
TEST(Wav, AFileClipIsCheckedAtLoadAndReadWhenItFirstPlays) {
    TempContent dir;
    const std::string file = dir.file("Tone.wav");
    // A rate other than the device's puts resampling in the path: 2205 frames become 2400, and the
    // delayed read must give the same values as the direct clip.
    const PcmData pcm = tone(44100, 2, 0.05);
    engine::writeWav(file, pcm);
    const auto clip = engine::AudioClip::load(file, "Sounds/Tone.wav");
    const engine::AudioClip direct("Sounds/Tone.wav", pcm);
    EXPECT_EQ(clip->frames(), direct.frames());
    EXPECT_EQ(clip->stereo(), direct.stereo());

    // The file is lost in two ways: first removed, then replaced by a valid one ten times as long,
    // which no longer fits the length told at load.
    for (bool removed : {true, false}) {
        const auto later = engine::AudioClip::load(file, "Sounds/Tone.wav");
        if (removed) std::filesystem::remove(file);
        else engine::writeWav(file, tone(44100, 2, 0.5));
        // The capture starts before the first call of stereo(), because that call reads the file
        // and logs the error.
        engine::LogCapture log;
        ASSERT_EQ(later->stereo().size(), 2 * direct.frames()) << "removed: " << removed;
        // A tone has samples other than zero, so a count of zeros equal to the size shows that
        // nothing of the new file got in.
        EXPECT_EQ(std::count(later->stereo().begin(), later->stereo().end(), 0.0f),
                  static_cast<std::ptrdiff_t>(later->stereo().size()));
        EXPECT_TRUE(log.contains(file)) << "removed: " << removed;
        // Puts the good file back, since the next pass has to load it before spoiling it again.
        engine::writeWav(file, pcm);
    }

    const std::string bad = dir.file("Bad.wav");
    // Four bytes are too few for a header, and the error must come from load itself, not from the
    // first play.
    std::ofstream(bad, std::ios::binary) << "RIFF";
    EXPECT_THROW((void)engine::AudioClip::load(bad, "Sounds/Bad.wav"), engine::Error);
}

TEST_F(Audio, ANonLoopingClipStopsPlayingOnceItHasPlayedThroughOnGameTime) {
    auto* s = source(tone(48000, 1, 0.25), false);
    EXPECT_FALSE(s->isPlaying());
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    for (int i = 0; i < 14; ++i) engine.step(1.0 / 60);  // 0.233 s
    EXPECT_TRUE(s->isPlaying());
    // Fifteen steps come to just 0.25 s, the clip's length, so the sixteenth leaves room for
    // rounding at the last frame.
    for (int i = 0; i < 2; ++i) engine.step(1.0 / 60);  // 0.267 s
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(Audio, ALoopingClipPlaysUntilStopped) {
    auto* s = source(tone(48000, 2, 0.1), true);
    s->Play();
    // Two seconds of game time, or twenty passes through the 0.1 s clip.
    for (int i = 0; i < 120; ++i) engine.step(1.0 / 60);
    EXPECT_TRUE(s->isPlaying());
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(Audio, PlayOnAwakeStartsAtCreationAndTheDumpListsEverySource) {
    auto* o = engine.createObject("Music");
    // Kept inactive while the clip and volume are set, so that the source has them when activation
    // wakes it and starts it.
    o->setActive(false);
    auto* s = o->addComponent<engine::AudioSource>();
    s->clip = std::make_shared<const engine::AudioClip>("Sounds/Win.wav", tone(48000, 1, 1));
    s->volume = 0.5f;
    o->setActive(true);
    EXPECT_TRUE(s->isPlaying());
    // Never played, yet it must be in the dump as well, listed second and not playing.
    source(tone(48000, 1, 1), true);

    const auto dump = engine.subsystem<engine::AudioSubsystem>()->dump();
    EXPECT_EQ(dump["device"], "silent");
    ASSERT_EQ(dump["sources"].size(), 2u);
    EXPECT_EQ(dump["sources"][0]["object"], "/Music");
    EXPECT_EQ(dump["sources"][0]["clip"], "Sounds/Win.wav");
    EXPECT_EQ(dump["sources"][0]["volume"], 0.5);
    EXPECT_EQ(dump["sources"][0]["loop"], false);
    EXPECT_EQ(dump["sources"][0]["playing"], true);
    EXPECT_EQ(dump["sources"][1]["playing"], false);
}

TEST_F(Audio, TheMixerSumsVoicesAtTheirVolumeAndLimitsTheSumBelowFullScale) {
    engine::Mixer mixer;
    PcmData full;
    full.rate = 48000;
    full.channels = 1;
    full.samples.assign(48000, 16384);  // 0.5, a second of it
    auto clip = std::make_shared<const engine::AudioClip>("half", full);
    // The voices give 0.25, 0.5 and 0.5, a sum of 1.25 that would pass full scale without the
    // limiter. A new mixer hands them out as voices 0, 1 and 2, the numbers used below.
    for (float volume : {0.5f, 1.0f, 1.0f}) {
        auto& v = mixer.voice(mixer.acquire());
        v.clip = clip;
        v.volume = volume;
        v.playing = true;
    }
    std::vector<float> out(2 * 4800);
    mixer.mix(out.data(), 4800);
    float peak = 0;
    for (float x : out) peak = std::max(peak, std::abs(x));
    // -1 dBFS is 10 to the power -1/20, about 0.891.
    EXPECT_LE(peak, 0.8913f) << "0.25 + 0.5 + 0.5 held at -1 dBFS, not clipped";
    EXPECT_GT(peak, 0.88f) << "and no quieter than it needs";
    mixer.voice(1).playing = mixer.voice(2).playing = false;
    mixer.mix(out.data(), 4800);  // 0.1 s: the limiter has let go
    // Reads the right sample of the last frame, because the limiter needs part of the block to
    // return to full gain. Voice 0 alone is 0.5 at volume 0.5.
    EXPECT_NEAR(out[2 * 4799 + 1], 0.25f, 1e-4f);
    // Muted: silence, while the voice still moves on towards its end.
    const std::size_t at = mixer.voice(0).cursor;
    mixer.setMuted(true);
    mixer.mix(out.data(), 2);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[3], 0.0f);
    // The cursor counts frames, not samples: two frames were mixed into four floats.
    EXPECT_EQ(mixer.voice(0).cursor, at + 2);
    mixer.setMuted(false);
    mixer.mix(out.data(), 2);
    EXPECT_NEAR(out[0], 0.25f, 1e-4f);
}

// The silent device only advances the voices; a clip must end (or wrap) at the very frame a
// real mix would have ended it, whatever the steps' sizes.
TEST(Mixer, AdvancingMovesVoicesExactlyAsMixingDoes) {
    PcmData pcm;
    pcm.rate = 48000;
    pcm.channels = 1;
    pcm.samples.assign(1000, 1000);
    auto clip = std::make_shared<const engine::AudioClip>("c", pcm);
    struct Case {
        bool loop;
        std::size_t cursor;
        std::vector<std::size_t> steps;
    };
    // The clip has 1000 frames. The cases stop one frame short of the end, land on it, run past it
    // in one step and wrap several times: from 300, a step of 2701 reaches 3001, which is three
    // whole loops and one frame.
    const Case cases[] = {
        {false, 0, {999, 1, 1}}, {false, 0, {1000}}, {false, 500, {499, 1}}, {false, 0, {5000}},
        {true, 0, {1000, 1000}}, {true, 300, {2701, 17}}, {true, 999, {1, 1, 1}}, {true, 0, {12345}},
    };
    for (const Case& c : cases) {
        engine::Mixer mixed, advanced;
        // Both mixers get the same voice, so that the call that moves it is the only difference.
        for (engine::Mixer* m : {&mixed, &advanced}) {
            auto& v = m->voice(m->acquire());
            v.clip = clip;
            v.loop = c.loop;
            v.cursor = c.cursor;
            v.playing = true;
            m->acquire();  // an idle voice beside it stays idle
        }
        for (std::size_t n : c.steps) {
            std::vector<float> out(2 * n);
            mixed.mix(out.data(), n);
            advanced.advance(n);
            // Compared after each step rather than once at the end, so a voice that stops a step
            // early or late is caught there.
            EXPECT_EQ(advanced.voice(0).playing, mixed.voice(0).playing) << "loop " << c.loop << " step " << n;
            EXPECT_EQ(advanced.voice(0).cursor, mixed.voice(0).cursor) << "loop " << c.loop << " step " << n;
            EXPECT_FALSE(advanced.voice(1).playing);
        }
    }
}

TEST_F(Audio, AClipFieldLoadsItsWavAndABadOneNamesBothFiles) {
    // Opening a file for writing does not create its folder, so the folder has to be there first.
    std::filesystem::create_directories(content.file("Sounds"));
    engine::writeWav(content.file("Sounds/Ok.wav"), tone(44100, 1, 0.1));
    auto cut = engine::encodeWav(tone(44100, 1, 0.1));
    // Leaves the 44 header bytes and 16 bytes of samples, so the header reads well and only the
    // data is short.
    cut.resize(60);
    std::ofstream(content.file("Sounds/Bad.wav"), std::ios::binary)
        .write(reinterpret_cast<const char*>(cut.data()), static_cast<std::streamsize>(cut.size()));
    content.write("Scenes/S", R"({"objects": [{"id": "a", "components": [{"type": "AudioSource",
        "fields": {"clip": "Sounds/Ok.wav", "playOnAwake": false}}]}]})");
    auto objects = engine.assets().loadSceneObjects("S");
    auto* s = objects[0]->getComponent<engine::AudioSource>();
    ASSERT_TRUE(s->clip);
    // The clip remembers the rate of its file, although its frames are at the device rate.
    EXPECT_EQ(s->clip->sourceRate(), 44100);

    // Each clip name is paired with part of its reason: a damaged file, a path that leaves the
    // content folder and a file that is not there.
    const std::pair<std::string, std::string> bad[] = {{"Sounds/Bad.wav", "Bad.wav: truncated"},
                                                       {"../x.wav", "inside the content folder"},
                                                       {"Sounds/None.wav", "None.wav: file not found"}};
    for (auto& [clip, fragment] : bad) {
        content.write("Scenes/B", R"({"objects": [{"id": "a", "components": [{"type": "AudioSource",
            "fields": {"clip": ")" + clip + R"("}}]}]})");
        try {
            (void)engine.assets().loadSceneObjects("B");
            ADD_FAILURE() << clip;
        } catch (const engine::Error& e) {
            const std::string m = e.what();
            // The error must lead to the scene file and the field in it, and give the reason from
            // the sound as well.
            EXPECT_NE(m.find("Scenes/B.json: /objects/0/components/0/fields/clip"), std::string::npos) << m;
            EXPECT_NE(m.find(fragment), std::string::npos) << m;
        }
    }
}

// The desktop backend's speaker, as the game's loop hands it over; SDL's dummy driver stands in for
// a sound card here, pulling frames on its own thread as real hardware would.
TEST(AudioDevices, TheSdlSpeakerMixesOnItsOwnThread) {
    engine::registerEngineTypes();
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The settings belong to the whole process, so they are reset here and again at the end, to
    // keep this test and the others from affecting each other.
    engine::Application::reset();
    engine::Application::settings().headless = false;
    engine::AudioSubsystem::setOutput([](engine::Mixer& m, std::string& why) { return engine::openSdlAudio(m, why); });
    {
        TempContent content;
        engine::Engine e{engine::EngineOptions{content.dir()}};
        e.createScene("S");
        auto* audio = e.subsystem<engine::AudioSubsystem>();
        // Stops the test if SDL did not open: the silent device moves only with engine steps, and
        // none are made below.
        ASSERT_EQ(audio->device().kind(), "sdl");
        auto* s = e.createObject("Speaker")->addComponent<engine::AudioSource>();
        s->setClip(std::make_shared<const engine::AudioClip>("t.wav", tone(48000, 2, 0.05)));
        // The wait below is up to 200 sleeps of 5 ms, about a second, for a clip of 0.05 s.
        s->Play();
        // Real time, not game time, moves a speaker on: the clip ends without a single frame stepped.
        for (int i = 0; i < 200 && s->isPlaying(); ++i) ::usleep(5000);
        EXPECT_FALSE(s->isPlaying());
    }
    // The engine and its device went at the end of the block above, so no mixer is in use when the
    // output is cleared.
    engine::AudioSubsystem::setOutput({});
    engine::Application::reset();
    ::unsetenv("SDL_AUDIODRIVER");
}

TEST(Synth, LayersAreShapedByTheirEnvelopeAndTheSameRecipeGivesTheSameSamples) {
    const auto recipes = engine::readSynthRecipes(nlohmann::json::parse(R"({"rate": 8000, "sounds": {"T": {
        "seconds": 0.5, "gain": 1, "seed": 3, "layers": [
        {"wave": "square", "freq": 100, "gain": 0.5, "from": 0.1, "length": 0.2, "attack": 0, "decay": 0, "sustain": 1, "release": 0},
        {"wave": "noise", "freq": 2000, "gain": 0.5, "from": 0.3, "length": 0.1, "attack": 0.05, "release": 0}]}}})"),
                                                  "t.synth");
    ASSERT_EQ(recipes.size(), 1u);
    const PcmData a = engine::synthesize(recipes[0]);
    // 0.5 s at 8000 Hz. The first layer covers samples 800 to 2400 and the second 2400 to 3200, so
    // the three samples read below fall before, inside and after the layers.
    EXPECT_EQ(a.frames(), 4000u);
    EXPECT_EQ(a.samples[400], 0);               // before the first layer
    // Half gain is 0.5 * 32768 = 16384. The absolute value is taken because a square wave is at
    // plus or minus its level, depending on the phase.
    EXPECT_EQ(std::abs(a.samples[1000]), 16384);  // the square at half gain, full sustain
    EXPECT_EQ(a.samples[3900], 0);              // after the last layer
    EXPECT_EQ(engine::synthesize(recipes[0]).samples, a.samples);

    // Each bad document is paired with the place its error must name, down to the layer's index. A
    // missing "seconds" is reported at the place where it should have been.
    const std::pair<const char*, const char*> bad[] = {
        {R"({"sounds": {"X": {"seconds": 1, "layers": [{"wave": "sine", "freq": 30000}]}}})", "/sounds/X/layers/0/freq"},
        {R"({"sounds": {"X": {"seconds": 1, "layers": [{"wave": "sine", "gain": 2}]}}})", "/sounds/X/layers/0/gain"},
        {R"({"sounds": {"X": {"seconds": 1, "layers": [{"wave": "sine", "volume": 1}]}}})", "/sounds/X/layers/0/volume"},
        {R"({"sounds": {"X": {"layers": []}}})", "/sounds/X/seconds"},
        {R"({"sounds": {"X": {"seconds": 1, "layers": [{"wave": 3}]}}})", "/sounds/X/layers/0/wave"},
    };
    for (auto& [doc, place] : bad) {
        try {
            (void)engine::readSynthRecipes(nlohmann::json::parse(doc), "t.synth");
            ADD_FAILURE() << place;
        } catch (const engine::Error& e) {
            EXPECT_EQ(e.place(), place) << e.what();
        }
    }
}

TEST(Synth, ARecipeFileWithANumberTooLargeIsRefusedNamingTheFile) {
    TempContent dir;
    // The number is too large for a double. The JSON library throws a different exception for that
    // than for bad syntax, and it too must come out as an engine Error with the file's name.
    dir.writeRaw("t.synth", R"({"rate": 1e999, "sounds": {}})");
    try {
        (void)engine::readSynthRecipes(dir.file("t.synth"));
        ADD_FAILURE() << "read";
    } catch (const engine::Error& e) {
        EXPECT_EQ(e.file(), dir.file("t.synth")) << e.what();
    }
}

// A sound's name is its WAV's file name in the output folder: one that is a path is refused,
// naming the recipe file and the name, so that nothing is written outside the folder.
TEST(Synth, ASoundWhoseNameIsNotAPlainFileNameIsRefused) {
    const std::string layers = R"({"seconds": 0.01, "layers": [{"wave": "sine"}]})";
    // The bool tells whether the name is accepted. Dots within a name are fine, as in "..Pop"; "."
    // and ".." alone are folders, and both kinds of slash are refused.
    const std::pair<std::string, bool> names[] = {
        {"Pop", true},      {"Pop.v2", true}, {"..Pop", true}, {"a/b", false}, {"../Pop", false},
        {"/tmp/Pop", false}, {"..", false},   {".", false},    {"", false},     {"a\\b", false},
    };
    for (const auto& [name, plain] : names) {
        SCOPED_TRACE(name);
        // The name goes through dump() so that its backslash is escaped and the document stays
        // valid JSON; the error is then expected to quote the name unescaped.
        const auto doc = nlohmann::json::parse(R"({"rate": 8000, "sounds": {)" + nlohmann::json(name).dump() + ": " + layers + "}}");
        try {
            const auto recipes = engine::readSynthRecipes(doc, "t.synth");
            EXPECT_TRUE(plain);
            ASSERT_EQ(recipes.size(), 1u);
            EXPECT_EQ(recipes[0].name, name);
        } catch (const engine::Error& e) {
            EXPECT_FALSE(plain) << e.what();
            EXPECT_EQ(e.file(), "t.synth");
            EXPECT_NE(std::string(e.what()).find("\"" + name + "\" is not a plain file name"), std::string::npos) << e.what();
        }
    }
}

// A NaN or endless step neither hangs the silent device nor poisons the steps after it.
TEST(AudioDevices, TheSilentDeviceShrugsOffNonFiniteAndHugeSteps) {
    engine::Mixer mixer;
    PcmData pcm = tone(48000, 1, 1.0);
    const int voice = mixer.acquire();
    mixer.voice(voice).clip = std::make_shared<const engine::AudioClip>("t", pcm);
    mixer.voice(voice).playing = true;
    engine::SilentAudioDevice device(mixer);
    for (double step : {std::nan(""), 1e300, std::numeric_limits<double>::infinity()}) device.advance(step);
    // The huge steps may have run the clip to its end, so the voice is rewound and started again
    // before the ordinary step.
    mixer.voice(voice).cursor = 0;
    mixer.voice(voice).playing = true;
    device.advance(0.5);
    // 0.5 s at 48000 Hz, with nothing left over from the steps before.
    EXPECT_EQ(mixer.voice(voice).cursor, 24000u) << "the debt of the bad steps was dropped";
}

namespace {
// Two noise layers that overlap, so a piece that drew the noise in another order would differ.
const char* kTwoNoises = R"({"rate": 48000, "sounds": {
    "Long": {"seconds": 1.0, "seed": 9, "layers": [
      {"wave": "noise", "freq": [3000, 300], "gain": 0.5, "length": 0.8},
      {"wave": "sine", "freq": [200, 400], "gain": 0.3, "from": 0.1, "length": 0.5},
      {"wave": "noise", "freq": 900, "gain": 0.4, "from": 0.2, "length": 0.8}]},
    "Short": {"seconds": 0.5, "layers": [{"wave": "square", "freq": 300, "gain": 0.4}]}}})";
}  // namespace

// Made a piece at a time, whatever the pieces, a recipe gives the samples it gives whole.
TEST(Synth, ARecipeMadeInPiecesGivesTheSamplesItGivesWhole) {
    const auto recipes = engine::readSynthRecipes(nlohmann::json::parse(kTwoNoises), "t.synth");
    const PcmData whole = engine::synthesize(recipes[0]);
    // Pieces of 7 and 4096 do not divide the 48000 frames, so the last call has less to make than
    // it is asked for: 1 frame and 2944 frames.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, whole.samples.size()}) {
        engine::SynthRenderer r(recipes[0]);
        std::vector<std::int16_t> out(r.frames());
        // render returns how many frames it made, which moves the write position on. Near the end
        // it is asked for more than the buffer has left, so it must stop at the recipe's last
        // frame.
        for (std::size_t at = 0; at < out.size();) at += r.render(out.data() + at, piece);
        EXPECT_EQ(out, whole.samples) << "pieces of " << piece;
        // A finished renderer makes no more frames, which lets a caller take 0 as the end.
        EXPECT_EQ(r.render(out.data(), 1), 0u);
    }
}

// A clip whose WAV is not there is its recipe, from a .synth file of its folder; a WAV beside the
// recipe is the one that plays; with neither the error names the WAV, and a bad recipe file names itself.
TEST(Synth, AClipWithoutItsWavIsMadeFromTheRecipeOfThatNameBesideIt) {
    const auto recipes = engine::readSynthRecipes(nlohmann::json::parse(kTwoNoises), "t.synth");
    TempContent dir;
    // The file is called Tunes, so the recipe for Long.wav must be found by the sound's name
    // inside it.
    dir.writeRaw("Sounds/Tunes.synth", kTwoNoises);
    const auto made = engine::AudioClip::load(dir.file("Sounds/Long.wav"), "Sounds/Long.wav");
    EXPECT_EQ(made->frames(), 48000u);
    EXPECT_EQ(made->readyFrames(), 0u) << "made when it is needed, not at load";
    // Asking for the samples makes the whole clip at once, with no engine or frame budget
    // involved.
    EXPECT_EQ(made->stereo(), engine::AudioClip("whole", engine::synthesize(recipes[0])).stereo());

    // A sine of 0.25 s, where the recipe "Short" is a square wave of 0.5 s, so the comparison
    // shows which of the two was taken.
    const PcmData own = tone(48000, 1, 0.25);
    engine::writeWav(dir.file("Sounds/Short.wav"), own);
    const auto designed = engine::AudioClip::load(dir.file("Sounds/Short.wav"), "Sounds/Short.wav");
    EXPECT_EQ(designed->stereo(), engine::AudioClip("own", own).stereo());

    try {
        (void)engine::AudioClip::load(dir.file("Sounds/None.wav"), "Sounds/None.wav");
        ADD_FAILURE() << "a clip of no file and no recipe loaded";
    } catch (const engine::Error& e) {
        EXPECT_NE(std::string(e.what()).find("None.wav"), std::string::npos) << e.what();
    }
    // Replaces the good recipes with one whose wave is unknown. The error must name the recipe
    // file, not the WAV that was asked for.
    dir.writeRaw("Sounds/Tunes.synth", R"({"sounds": {"Long": {"seconds": 1, "layers": [{"wave": "hum"}]}}})");
    try {
        (void)engine::AudioClip::load(dir.file("Sounds/Long.wav"), "Sounds/Long.wav");
        ADD_FAILURE() << "a bad recipe file loaded";
    } catch (const engine::Error& e) {
        EXPECT_EQ(e.file(), dir.file("Sounds/Tunes.synth")) << e.what();
    }
}

// Where a device mixes, loaded clips are made over the frames after, at most the frame's budget
// each frame, and a clip that starts to play goes first, sounding from its opening; where nobody
// listens (the silent device), no clip is made at all.
TEST(AudioPrepare, ClipsAreMadeOverFramesWithinABudgetAndAPlayedOneGoesFirst) {
    engine::registerEngineTypes();
    const auto recipes = engine::readSynthRecipes(nlohmann::json::parse(kTwoNoises), "t.synth");
    for (bool mixes : {true, false}) {
        TempContent content;
        content.writeRaw("Sounds/Tunes.synth", kTwoNoises);
        // Runs when the engine makes its audio device. The WAV sink mixes without a sound card,
        // and the silent device only advances its voices, so the two passes differ only in whether
        // samples are needed.
        engine::AudioSubsystem::setOutput([&](engine::Mixer& m, std::string&) -> std::unique_ptr<engine::AudioDevice> {
            if (!mixes) return std::make_unique<engine::SilentAudioDevice>(m);
            return std::make_unique<engine::WavSinkAudioDevice>(m, content.file("out.wav"));
        });
        {
            engine::Engine engine{engine::EngineOptions{content.dir()}};
            engine.createScene("Test");
            auto* audio = engine.subsystem<engine::AudioSubsystem>();
            const auto longClip = engine::AudioClip::load(content.file("Sounds/Long.wav"), "Sounds/Long.wav");
            const auto shortClip = engine::AudioClip::load(content.file("Sounds/Short.wav"), "Sounds/Short.wav");
            // The long clip is queued first, so it takes the whole budget of the first step and
            // the short one gets nothing yet.
            audio->prepareSoon(longClip);
            audio->prepareSoon(shortClip);
            engine.step(1.0 / 60);
            const std::size_t budget = engine::AudioSubsystem::kPrepareFramesPerFrame;
            EXPECT_EQ(longClip->readyFrames(), mixes ? budget : 0u);
            EXPECT_EQ(shortClip->readyFrames(), 0u);

            auto* s = engine.createObject("Speaker")->addComponent<engine::AudioSource>();
            s->setClip(shortClip);
            s->Play();
            // Play makes the opening frames itself, before any step and on top of the frame
            // budget, so that the clip has something to sound at once.
            EXPECT_EQ(shortClip->readyFrames(), mixes ? engine::AudioSubsystem::kPrepareOnPlay : 0u);
            const std::size_t longBefore = longClip->readyFrames();
            engine.step(1.0 / 60);
            // The next budget goes to the playing clip, although the long one was queued before it
            // and is not finished.
            EXPECT_EQ(shortClip->readyFrames(), mixes ? engine::AudioSubsystem::kPrepareOnPlay + budget : 0u);
            EXPECT_EQ(longClip->readyFrames(), longBefore);
            // The limit of 80 frames ends the silent pass, where neither clip is ever prepared.
            for (int frame = 0; frame < 80 && !(longClip->prepared() && shortClip->prepared()); ++frame) {
                const std::size_t before = longClip->readyFrames() + shortClip->readyFrames();
                engine.step(1.0 / 60);
                // The two clips share one budget, so their growth is measured together.
                EXPECT_LE(longClip->readyFrames() + shortClip->readyFrames() - before, budget);
            }
            EXPECT_EQ(longClip->prepared() && shortClip->prepared(), mixes);
            // The queue must be empty in both passes: with the silent device no clip may be left
            // waiting.
            EXPECT_EQ(audio->clipsToPrepare(), 0u);
            if (mixes) {
                // Filled piece by piece over many steps, the clip must still equal the one made in
                // a single go.
                EXPECT_EQ(longClip->stereo(), engine::AudioClip("whole", engine::synthesize(recipes[0])).stereo());
            }
        }
        // The output function refers to this pass's content and flag, so it is dropped before they
        // go out of scope.
        engine::AudioSubsystem::setOutput({});
    }
}

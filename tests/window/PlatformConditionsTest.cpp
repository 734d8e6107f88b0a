// The game where the platform lets it down, and what the drawing and sound paths promise:
// no video driver, no GL context, a shader that does not compile, a shot heard at its frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/Error.h"
#include "engine/gpu/Device.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempContent.h"

namespace {

const std::string kGame = std::string(TEST_BIN_DIR) + "/game";
const std::string kContent = WINDOW_CONTENT_DIR;

// Sets an environment variable for one scope.
struct Env {
    std::string name;
    Env(const char* n, const char* value) : name(n) { setenv(n, value, 1); }
    ~Env() { unsetenv(name.c_str()); }
};

ProgramResult offscreen(TempContent& work, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--offscreen", "--quiet", "--content", kContent, "--prefs", work.file("p.sqlite"),
                                     "--frames", "2"};
    args.insert(args.end(), extra.begin(), extra.end());
    return runProgram(kGame, args);
}

}  // namespace

TEST(PlatformConditions, NoVideoDriverIsAClearMessageAndExitOne) {
    TempContent work;
    Env driver("SDL_VIDEODRIVER", "nonexistent");
    const auto r = offscreen(work);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("offscreen video driver cannot start"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nonexistent"), std::string::npos) << r.err;
}

TEST(PlatformConditions, AGlContextThatCannotBeMadeNamesWhatWasTried) {
    TempContent work;
    Env egl("SDL_VIDEO_EGL_DRIVER", "/nonexistent/libEGL.so.1");
    const auto r = offscreen(work);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot make a GL context"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("OpenGL ES 3.0"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("OpenGL 3.3 core"), std::string::npos) << r.err;
}

TEST(PlatformConditions, AShaderErrorNamesTheShaderAndCarriesTheDriversLog) {
    engine::SdlPlatformOptions o;
    o.offscreen = true;
    o.window = {64, 64};
    engine::SdlPlatform platform(o);
    ASSERT_NE(platform.gpu(), nullptr);
    engine::gpu::PipelineDesc bad;
    bad.name = "broken-glow";
    bad.vertexSource = "void main() { gl_Position = vec4(0.0); }\n";
    bad.fragmentSource = "out vec4 c;\nvoid main() { c = undeclaredColour; }\n";
    try {
        platform.gpu()->createPipeline(bad);
        FAIL() << "a shader that does not compile made a pipeline";
    } catch (const engine::Error& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("broken-glow"), std::string::npos) << what;
        EXPECT_NE(what.find("fragment stage"), std::string::npos) << what;
        // The driver's own words: the name it could not find.
        EXPECT_NE(what.find("undeclaredColour"), std::string::npos) << what;
    }
}

TEST(PlatformConditions, AShotIsHeardAtTheFrameOfTheShot) {
    TempContent work;
    // Tap to play, then hold the aim long enough for the aim's own sound to die away, and let go
    // at 1.8 s. Button centres as tests/golden/fixtures.py finds them.
    const std::string timeline = work.file("shot.json");
    std::ofstream(timeline) << R"([
      {"t": 0.401, "pointer": "down", "at": [540, 614]}, {"t": 0.441, "pointer": "up", "at": [540, 614]},
      {"t": 1.001, "pointer": "down", "at": [540, 240]}, {"t": 1.041, "pointer": "move", "at": [487, 275]},
      {"t": 1.801, "pointer": "up", "at": [487, 275]}])";
    const std::string wav = work.file("run.wav");
    // Without the music, which would be the first sound it hears.
    const std::string content = work.file("content");
    std::filesystem::copy(kContent, content, std::filesystem::copy_options::recursive);
    std::ofstream(content + "/PlayAudio.json") << R"({ "type": "PlayAudio" })";
    const auto r = runProgram(kGame, {"--headless", "--quiet", "--content", content, "--prefs", work.file("p.sqlite"),
                                      "--dt", "0.02", "--seconds", "2.2", "--input", timeline, "--audio-out", wav});
    ASSERT_TRUE(r.exited && r.exitCode == 0) << r.err;

    std::ifstream in(wav, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 44u);
    auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        return v;
    };
    auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(u32(at) & 0xFFFF); };
    // Walk the chunks to "fmt " and "data".
    std::size_t at = 12, data = 0, dataBytes = 0;
    int channels = 0, rate = 0, bits = 0;
    while (at + 8 <= bytes.size()) {
        const std::string id(bytes.data() + at, 4);
        const std::uint32_t size = u32(at + 4);
        if (id == "fmt ") {
            channels = u16(at + 10);
            rate = static_cast<int>(u32(at + 12));
            bits = u16(at + 22);
        } else if (id == "data") {
            data = at + 8;
            dataBytes = std::min<std::size_t>(size, bytes.size() - data);
            break;
        }
        at += 8 + size + (size & 1);
    }
    ASSERT_EQ(bits, 16);
    ASSERT_GT(channels, 0);
    ASSERT_GT(rate, 0);
    const std::size_t frameBytes = static_cast<std::size_t>(channels) * 2;
    // The first sound after the aim's has died away.
    double heard = -1;
    for (std::size_t f = static_cast<std::size_t>(1.5 * rate); (f + 1) * frameBytes <= dataBytes; ++f) {
        bool loud = false;
        for (int c = 0; c < channels; ++c) {
            const auto s = static_cast<std::int16_t>(u16(data + f * frameBytes + static_cast<std::size_t>(c) * 2));
            loud |= std::abs(s) > 64;
        }
        if (loud) {
            heard = static_cast<double>(f) / rate;
            break;
        }
    }
    ASSERT_GE(heard, 0) << "no sound after 1.5 s";
    // The release reaches the game on the frame after 1.8 s; the shot sounds within that frame.
    EXPECT_NEAR(heard, 1.8, 0.04);
}

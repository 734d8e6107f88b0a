/*
 * Checks particle bursts, blob shadows and the glyph atlas by what can be measured from outside:
 * live counts, gathered instances, draw calls and texture uploads. The particle tests build a
 * whole engine over temporary content from a chosen seed, fire bursts through the static facade,
 * step it by 0.02 and read the particle subsystem. The shadow tests call the floor search
 * directly, then compare the renderer's draw counts from one frame to the next. The atlas test
 * needs no engine instance, only a font face and a device that records its uploads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/EngineModule.h"
#include "engine/camera/Camera.h"
#include "engine/core/Random.h"
#include "engine/gpu/Device.h"
#include "engine/object/SceneObject.h"
#include "engine/render/Drawable.h"
#include "engine/render/GlyphAtlas.h"
#include "engine/render/Particles.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Engine.h"
#include "engine/text/Font.h"
#include "tests/support/TempContent.h"

using namespace engine;

namespace {

// The lifetimes fix the frame counts in burstRun: five steps of 0.02 make 0.1, short of the least
// lifetime 0.2, and 35 steps make 0.7, past the greatest 0.5.
const char* kSparks = R"({"type": "ParticleEffect", "fields": {
    "burst": 12, "lifetime": [0.2, 0.5], "speed": [2, 6], "spread": 60, "gravity": 9,
    "size": [0.2, 0.05], "colorStart": [1, 1, 0.5, 1], "colorEnd": [1, 0.5, 0, 0]}})";

// The same effect run from the same seed, with nothing else in the world.
struct ParticleWorld {
    // Members are initialised in the order declared, so the types are registered and the effect is
    // written before the engine is built. The two bools exist only to run those calls at their
    // place in that order.
    bool registered = (registerEngineTypes(), true);
    TempContent content;
    bool written = (content.write("Particles/Sparks", kSparks), true);
    Engine engine;
    explicit ParticleWorld(std::uint64_t seed) : engine(options(content.dir(), seed)) { engine.createScene("Test"); }
    static EngineOptions options(const std::string& dir, std::uint64_t seed) {
        EngineOptions o{dir};
        o.seed = seed;
        return o;
    }
    ParticleSubsystem& particles() { return *engine.subsystem<ParticleSubsystem>(); }
    // Gives back the additive list alone. An effect gathered into the alpha list would come out as
    // empty here.
    std::vector<ParticleInstance> drawn() {
        std::vector<ParticleInstance> additive, alpha;
        particles().gather(additive, alpha);
        return additive;
    }
};

// Compares index by index and exactly, with no tolerance: a repeated run must give the same floats
// in the same order. Colours are not compared.
bool samePlaces(const std::vector<ParticleInstance>& a, const std::vector<ParticleInstance>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].positionSize != b[i].positionSize) return false;
    return true;
}

}  // namespace

struct BurstRun {
    std::vector<ParticleInstance> after;  // five frames after the burst
    float gameDraw;                       // the game's next random number after the burst
    std::size_t aliveAtFirst, aliveLater;
};

// One world at a time (the engine's facades reach the current one).
BurstRun burstRun(std::uint64_t seed, bool burst) {
    ParticleWorld w(seed);
    if (burst) Particles::burst("Particles/Sparks", Vec3(0, 1, 0), Vec3(0, 1, 0));
    BurstRun r;
    // Drawn right after the burst and before any step, so a number the burst took from the game's
    // stream would shift this one.
    r.gameDraw = Random::value();
    r.aliveAtFirst = w.particles().alive();
    for (int i = 0; i < 5; ++i) w.engine.step(0.02);
    r.after = w.drawn();
    for (int i = 0; i < 30; ++i) w.engine.step(0.02);
    r.aliveLater = w.particles().alive();
    return r;
}

TEST(Particles, ABurstRepeatsFromTheSeedLeavesTheGamesDrawsAloneAndDiesOut) {
    // Each run's world is destroyed when burstRun returns, so the four never overlap. The last has
    // the first one's seed but no burst, which makes its game draw the reference.
    const BurstRun first = burstRun(7, true), again = burstRun(7, true), other = burstRun(8, true), none = burstRun(7, false);
    EXPECT_EQ(first.aliveAtFirst, 12u);
    // Two empty lists would count as the same places, so the comparison below means something only
    // if particles are still there.
    EXPECT_FALSE(first.after.empty());
    EXPECT_TRUE(samePlaces(first.after, again.after));
    EXPECT_FALSE(samePlaces(first.after, other.after));
    EXPECT_EQ(first.gameDraw, none.gameDraw) << "the particles draw from a stream of their own";
    EXPECT_EQ(first.aliveLater, 0u);
}

TEST(Particles, AMissingOrBrokenEffectDrawsNothingAndDoesNotStopTheGame) {
    ParticleWorld w(1);
    // The count is text where a number belongs, so the file exists but its field cannot be read as
    // one.
    w.content.write("Particles/Broken", R"({"type": "ParticleEffect", "fields": {"burst": "many"}})");
    EXPECT_NO_THROW(Particles::burst("Particles/Missing", Vec3(0), Vec3(0, 1, 0)));
    EXPECT_NO_THROW(Particles::burst("Particles/Broken", Vec3(0), Vec3(0, 1, 0)));
    EXPECT_EQ(w.particles().alive(), 0u);
    EXPECT_NO_THROW(w.engine.step(0.02));
}

TEST(BlobShadow, TheFloorIsTheHighestTopBelowThePoint) {
    const std::vector<Bounds> floors = {Bounds::fromMinMax(Vec3(-5, -1, -5), Vec3(5, 0, 5)),
                                        Bounds::fromMinMax(Vec3(0, 0, 0), Vec3(2, 1, 2)),
                                        Bounds::fromMinMax(Vec3(-5, 3, -5), Vec3(5, 4, 5))};  // a ceiling
    // The -42 passed in is the answer when no top lies below the point. At (1, 1.5, 1) the
    // ground's top 0 and the step's top 1 are both below and the ceiling's 4 is above, so the
    // answer is 1; at (1, -3, 1) every top is above, which leaves -42.
    struct Case {
        const char* what;
        Vec3 at;
        float floor;
    } cases[] = {
        {"on the ground", Vec3(-3, 0.5f, -3), 0},
        {"on the step, the ground below it too", Vec3(1, 1.5f, 1), 1},
        {"beside the step", Vec3(3, 1.5f, 1), 0},
        {"above the ceiling", Vec3(1, 5, 1), 4},
        {"off every floor", Vec3(9, 1, 9), -42},
        {"under everything", Vec3(1, -3, 1), -42},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(floorBelow(floors, c.at, -42), c.floor) << c.what;
}

// The renderer on the null device: what it asks the GPU for, counted.
TEST(BlobShadow, ShadowsAndParticlesAreOneDrawEachHoweverMany) {
    ParticleWorld w(3);
    w.engine.createObject("Camera")->addComponent<Camera>();
    SceneObject* floor = w.engine.createObject("Floor");
    floor->addComponent<Drawable>()->mesh = PrimitiveMesh::Plane;
    auto device = gpu::makeNullDevice();
    auto* render = w.engine.subsystem<RenderSubsystem>();
    render->setDevice(device.get());
    render->setTarget({540, 960});
    w.engine.step(0.02);
    // The camera and floor alone set the baseline, so the checks below count only what shadows and
    // particles add, whatever the scene itself costs.
    const int bare = render->stats().drawCalls;
    for (int i = 0; i < 6; ++i) {
        // The enemies get no Drawable, so their shadows are all they can add to the count.
        SceneObject* enemy = w.engine.createObject("Enemy");
        enemy->setPosition(Vec3(static_cast<float>(i) - 3, 1, 2));
        BlobShadow::addTo(*enemy, 0.5f);
        BlobShadow::addTo(*enemy, 0.9f);  // once only
        EXPECT_FLOAT_EQ(enemy->getComponent<BlobShadow>()->radius, 0.5f);
    }
    w.engine.step(0.02);
    EXPECT_EQ(render->stats().drawCalls, bare + 1);
    for (int i = 0; i < 3; ++i) Particles::burst("Particles/Sparks", Vec3(0, 1, 0), Vec3(0, 1, 0));
    w.engine.step(0.02);
    // Three bursts of 12 add one draw to the shadows' one, not one per burst or particle.
    EXPECT_EQ(render->stats().drawCalls, bare + 2);
    // The device is declared after the world and so is destroyed before it; the renderer must let
    // go of it first.
    render->setDevice(nullptr);
}

// A device that keeps the texture uploads it is asked for, and does nothing else.
class UploadLog : public gpu::Device {
public:
    struct Upload {
        int x, y, w, h, rowPixels;
        // Only the address is kept, not a copy of the pixels.
        const void* pixels;
    };
    std::vector<Upload> uploads;
    int created = 0;
    std::string name() const override { return "log"; }
    gpu::BufferHandle createBuffer(gpu::BufferKind, const void*, std::size_t, gpu::BufferUsage) override { return {1}; }
    void updateBuffer(gpu::BufferHandle, const void*, std::size_t) override {}
    void destroyBuffer(gpu::BufferHandle) override {}
    // Handles count up from 1, so the last one given is also the number of textures made. The
    // first pixels passed here are not logged as an upload.
    gpu::TextureHandle createTexture(int, int, gpu::TextureFormat, const void*) override { return {static_cast<std::uint32_t>(++created)}; }
    void updateTexture(gpu::TextureHandle, int x, int y, int w, int h, const void* p, int row) override {
        uploads.push_back({x, y, w, h, row, p});
    }
    void destroyTexture(gpu::TextureHandle) override {}
    gpu::PipelineHandle createPipeline(const gpu::PipelineDesc&) override { return {1}; }
    void destroyPipeline(gpu::PipelineHandle) override {}
    void beginFrame() override { startFrame(); }
    void beginPass(const gpu::PassDesc&) override {}
    void draw(const gpu::DrawCall&) override {}
    void endFrame() override {}
    void finish() override {}
    std::vector<std::uint8_t> readPixels(int, int) override { return {}; }
};

TEST(GlyphAtlas, UploadsOnlyTheBoxAroundWhatWasBaked) {
    registerEngineTypes();
    const auto face = FontFace::defaultFace();
    ASSERT_TRUE(face);
    GlyphAtlas atlas;
    UploadLog device;
    atlas.glyph(*face, face->glyphIndex(U'A'), 40);
    atlas.upload(device);
    EXPECT_EQ(device.created, 1);
    EXPECT_TRUE(device.uploads.empty()) << "the texture is made with what was baked";

    atlas.upload(device);
    EXPECT_TRUE(device.uploads.empty()) << "nothing new baked, nothing sent";

    const auto& b = atlas.glyph(*face, face->glyphIndex(U'B'), 40);
    const auto& c = atlas.glyph(*face, face->glyphIndex(U'C'), 40);
    ASSERT_TRUE(b.valid && c.valid);
    atlas.upload(device);
    ASSERT_EQ(device.uploads.size(), 1u);
    const auto& u = device.uploads[0];
    // Far wider than two glyphs at size 40 should need; a box stretched over much of the atlas
    // would fail.
    EXPECT_LT(u.w, 200);
    EXPECT_LT(u.h, 80);
    // The box is cut out of the full atlas image, so the step from one row to the next is the
    // atlas width, not the box width.
    EXPECT_EQ(u.rowPixels, GlyphAtlas::kSize);
    // Both new glyphs lie inside the box sent, the first one (already sent) outside it.
    for (const auto* e : {&b, &c}) {
        // Texture coordinates times the atlas size give pixels; one pixel of slack on each side
        // allows for rounding and edges.
        EXPECT_GE(e->uvMin.x * GlyphAtlas::kSize, u.x - 1);
        EXPECT_LE(e->uvMax.x * GlyphAtlas::kSize, u.x + u.w + 1);
    }
    // Done while the device still exists, as it is declared after the atlas and goes first.
    atlas.reset(device);
}

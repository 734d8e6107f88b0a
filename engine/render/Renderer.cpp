/*
 * Draws a frame from the loaded scenes: walks the object trees into per-frame lists (mesh
 * instances, blob shadows, particles, UI quads), uploads each list and issues instanced or batched
 * draws. drawNow sets the order: GPU resources are made if they are not there yet, the UI is
 * gathered, the scene is drawn, and the UI goes over it. Gathering the UI comes first because a
 * dimmer covering the whole screen becomes a tint that the clear colour and the scene's shaders
 * take. Lists and GPU handles share one Gpu struct, made by ensurePipelines and dropped by
 * releaseGpu while the device that made them is still set. Two small timer subsystems run around
 * the physics steps and give the renderer their cost.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/animation/Animator.h"
#include "engine/camera/Camera.h"
#include "engine/core/Application.h"
#include "engine/data/Reflection.h"
#include "engine/object/SceneObject.h"
#include "engine/render/Drawable.h"
#include "engine/render/Environment.h"
#include "engine/render/FrameCapture.h"
#include "engine/render/Meshes.h"
#include "engine/render/Particles.h"
#include "engine/render/Pipelines.h"
#include "engine/render/Shaders.h"
#include "engine/runtime/Engine.h"
#include "engine/text/Font.h"
#include "engine/ui/Text.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSubsystem.h"

namespace engine {
namespace {

// Mesh kinds 0 to 4 index the mesh buffers directly, and each kind has two instance buckets. A new
// PrimitiveMesh value needs this raised, or its bucket index runs past the array.
constexpr int kMeshKinds = 5;
constexpr float kPi = 3.14159265358979f;

using Instance = SceneInstance;
constexpr int kUiMaxQuads = 16000;  // 64000 vertices: under the 16-bit index limit

// Only the difference of two calls means anything; the steady clock keeps it from going negative
// when the system time is changed.
double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Enemy poses from the animator's state, in the skin capsule's own space (2 high, y from -1 to 1):
// the body's pose, and the head and arms as child primitives that move with it.
struct Pose {
    // Applied on the right of the object's world matrix, so it works in the object's own space,
    // before its scale and rotation.
    Mat4 body{1};
    float armSwing = 0;  // radians, forward for the left arm
};

// The state's name picks the pose, and a name not listed here gets the idle sway. The looping
// poses use whole sine periods, so they join up wherever the normalized time passes a whole
// number.
Pose poseFor(const Animator& a) {
    const std::string state = a.currentStateName();
    const float t = a.normalizedTime();
    Pose p;
    if (state == "Walk") {
        const float phase = 2 * kPi * t;
        // The absolute sine lifts the body twice per cycle while the arms swing once: at t = 0.25
        // the lift is 0.06 and the swing 0.7, at t = 0.75 the lift is 0.06 again and the swing
        // -0.7.
        p.body = glm::translate(Mat4(1), Vec3(0, 0.06f * std::abs(std::sin(phase)), 0)) *
                 glm::rotate(Mat4(1), 0.1f, Vec3(1, 0, 0));
        p.armSwing = 0.7f * std::sin(phase);
    } else if (state == "Turn") {
        // Half a sine: the twist grows to 0.5 radians at t = 0.5 and is back at zero at t = 1. The
        // clamp holds it there, where a larger t would twist the body the other way.
        p.body = glm::rotate(Mat4(1), 0.5f * std::sin(kPi * std::min(t, 1.0f)), Vec3(0, 1, 0));
        p.armSwing = 0.2f;
    } else if (state == "Sit") {
        // Squashed first, then lowered: the capsule's -1 to 1 becomes -0.72 to 0.72, then -1.02 to
        // 0.42, so the feet stay about where they were while the top comes down.
        p.body = glm::translate(Mat4(1), Vec3(0, -0.3f, 0)) * glm::scale(Mat4(1), Vec3(1.05f, 0.72f, 1.05f));
        p.armSwing = -1.2f;
    } else {  // Idle: a slow sway
        p.body = glm::rotate(Mat4(1), 0.06f * std::sin(2 * kPi * t), Vec3(0, 0, 1));
        p.armSwing = 0.1f * std::sin(2 * kPi * t);
    }
    return p;
}

// A veil (colour, amount) with a translucent colour laid over it: one veil doing both.
Vec4 veiled(const Vec4& veil, const Color& over) {
    // What the two layers let through multiplies: 0.5 under 0.5 passes 0.25 of the scene, so the
    // joint amount is 0.75.
    const float a = 1 - (1 - veil.w) * (1 - over.a);
    // Two fully clear layers would divide by zero below.
    if (a <= 0) return Vec4(0);
    // Each colour weighs as much as it would show, the lower one dimmed by the upper. Dividing by
    // the amount undoes the weighting, since a veil is applied as colour times amount. Black at
    // 0.5 under white at 0.5 gives grey 0.667 at 0.75, which adds 0.5 of white, as the two layers
    // would.
    const Vec3 rgb = (Vec3(veil) * veil.w * (1 - over.a) + Vec3(over.r, over.g, over.b) * over.a) / a;
    return Vec4(rgb, a);
}

// Brightens or darkens a colour, capped at 1. Alpha is kept, so a head or arm lands in the same
// opaque or blended group as its body.
Color shade(Color c, float f) { return {std::min(c.r * f, 1.0f), std::min(c.g * f, 1.0f), std::min(c.b * f, 1.0f), c.a}; }

}  // namespace

namespace {
// A rounded rectangle costs its signed distance on every pixel it covers; only the pixels within
// a corner's radius (and the one soft pixel) of a corner, or within the soft pixel of a straight
// edge, need it. A rectangle big enough to pay is cut into nine: the four corners and four thin
// edge bands keep the distance, the rest (a cross) is solid (no distance); together they
// cover the same pixels with the same colours. Small ones (buttons) stay one quad.
constexpr float kSolidMiddleMinPixels = 48 * 48;

// Appends one quad with corners in the order (lo, lo), (lo, hi), (hi, hi), (hi, lo), the order the
// shared index pattern 0 1 2, 0 2 3 expects. Everything but position, offset and mode comes from
// `proto`.
void pushQuad(std::vector<UiVertex>& out, const UiVertex& proto, Vec2 lo, Vec2 hi, Vec2 mid, float toDrawable,
              float mode) {
    const float sx[4] = {lo.x, lo.x, hi.x, hi.x}, sy[4] = {lo.y, hi.y, hi.y, lo.y};
    for (int k = 0; k < 4; ++k) {
        UiVertex v = proto;
        v.x = sx[k];
        v.y = sy[k];
        // The offset from the whole rectangle's middle, in drawable pixels, not from this piece's
        // middle: that lets a corner piece measure the same distance to the shape's edge as one
        // uncut quad would.
        v.u = (sx[k] - mid.x) * toDrawable;
        v.v = (sy[k] - mid.y) * toDrawable;
        v.mode = mode;
        out.push_back(v);
    }
}

}  // namespace

// Takes `lo` and `hi` in UI screen units, with `lo` the smaller on both axes, while the half sizes
// and radius in `proto` are in drawable pixels. `toDrawable` converts between the two and must be
// above zero, as the margins are divided by it.
void pushRoundedRect(std::vector<UiVertex>& out, const UiVertex& proto, Vec2 lo, Vec2 hi, float toDrawable) {
    const Vec2 mid = (lo + hi) * 0.5f;
    // A radius cannot pass half the shorter side. This limit only places the cuts; the vertices
    // carry the radius of `proto` unchanged.
    const float radius = std::min(proto.radius, std::min(proto.halfW, proto.halfH));
    // One pixel past the radius holds the soft edge; a half more keeps the middle at full coverage.
    const float m = (std::max(radius, 0.0f) + 1.5f) / toDrawable;
    const Vec2 ilo = lo + Vec2(m), ihi = hi - Vec2(m);
    const Vec2 inner = (ihi - ilo) * toDrawable;
    // Measured in drawable pixels. With radius 4 the margin is 5.5, so a 60 by 60 rectangle has a
    // 49 by 49 middle (2401 pixels) and is cut, while 58 by 58 leaves 2209 and stays whole. The
    // sides are tested one by one because two negative ones would multiply to a positive area.
    if (inner.x <= 0 || inner.y <= 0 || inner.x * inner.y < kSolidMiddleMinPixels) {
        pushQuad(out, proto, lo, hi, mid, toDrawable, 1);
        return;
    }
    // Neighbouring quads share each edge's exact value, so every pixel is covered once.
    const float e = 1.5f / toDrawable;
    const float x[6] = {lo.x, lo.x + e, ilo.x, ihi.x, hi.x - e, hi.x};
    const float y[6] = {lo.y, lo.y + e, ilo.y, ihi.y, hi.y - e, hi.y};
    // A fully opaque middle goes to the pipeline without blending. Below full alpha it must still
    // blend with what lies under it.
    const float solid = proto.a >= 1 ? static_cast<float>(UiMode::Opaque) : static_cast<float>(UiMode::Solid);
    // The arguments are grid line numbers, not coordinates: left, bottom, right, top.
    auto cell = [&](int x0, int y0, int x1, int y1, float mode) {
        pushQuad(out, proto, Vec2(x[x0], y[y0]), Vec2(x[x1], y[y1]), mid, toDrawable, mode);
    };
    // The cross takes three quads, so a cut rectangle makes eleven quads in place of one.
    cell(1, 2, 4, 3, solid);  // the solid cross: its middle band, and the pieces above and below it
    cell(2, 1, 3, 2, solid);
    cell(2, 3, 3, 4, solid);
    cell(0, 0, 2, 2, 1);  // the corners
    cell(3, 0, 5, 2, 1);
    cell(0, 3, 2, 5, 1);
    cell(3, 3, 5, 5, 1);
    cell(2, 0, 3, 1, 1);  // the straight edges' soft pixel
    cell(2, 4, 3, 5, 1);
    cell(0, 2, 1, 3, 1);
    cell(4, 2, 5, 3, 1);
}

// Turns the level's environment, or the default values when it is null, into numbers the shaders
// can use as they are: a sun direction of length one and a fog range that is not empty.
SceneLook lookOf(const Environment* environment) {
    static const Environment defaults;
    const Environment& e = environment ? *environment : defaults;
    SceneLook look;
    look.sky = e.sky;
    const float length = glm::length(e.sunDirection);
    // A direction of (0, 3, 4) becomes (0, 0.6, 0.8). One too short to divide by its length
    // becomes straight up.
    look.sunDirection = length > 1e-6f ? e.sunDirection / length : Vec3(0, 1, 0);
    look.sunColor = e.sunColor;
    look.ambient = e.ambient;
    look.fogStart = e.fogStart;
    // Fog that ends where it starts would divide by zero in the shader.
    look.fogEnd = std::max(e.fogEnd, e.fogStart + 0.001f);
    return look;
}

// Everything tied to one device, along with the per-frame lists, which are cleared rather than
// remade so they keep their storage. The handles are given back by hand in releaseGpu; a buffer or
// pipeline added here has to be destroyed there too.
struct RenderSubsystem::Gpu {
    // The scene's pipelines by blend (opaque, blended) and fog (without, with).
    std::array<std::array<gpu::PipelineHandle, 2>, 2> scene{};
    std::array<gpu::PipelineHandle, kUiModes> ui{};  // by UiMode
    UiBatcher uiBatcher;
    std::array<gpu::BufferHandle, kMeshKinds> vertices{}, indices{};
    // How many indices a draw of each mesh kind takes, noted when its buffers are built.
    std::array<int, kMeshKinds> indexCount{};
    gpu::BufferHandle instances;
    gpu::BufferHandle uiVertices, uiIndices;
    // Indexed by mesh kind times two, plus one for what blends: a translucent instance of kind 3
    // goes to bucket 7.
    std::array<std::vector<Instance>, kMeshKinds * 2> buckets;
    // All the buckets end to end, as they are uploaded; each draw starts at its bucket's offset.
    std::vector<Instance> packed;
    // Four vertices per quad, in drawing order. While gathering, an empty list also means that no
    // UI lies under the next image, which is what allows it to become a veil.
    std::vector<UiVertex> quads;
    gpu::TextureHandle atlas;
    // The UI's coordinate space from the application settings, at least 1 each way. The target's
    // size in pixels is separate and may differ.
    int screenW = 1, screenH = 1;
    // Set by drawScene and read again by the shadow draw, the particle draw and the capture.
    Mat4 viewProjection{1};
    Vec3 eye{0};
    std::vector<UiVertex> capturedUi;  // the frame's UI vertices, kept only while capturing
    // Shadows and particles: one instanced draw each per blend, on one quad.
    gpu::PipelineHandle shadow, particlesAdditive, particlesAlpha;
    gpu::BufferHandle quadVertices, quadIndices, shadowInstances, particleInstances;
    std::vector<ShadowInstance> shadows;
    std::vector<ParticleInstance> additive, alpha, packedParticles;
    std::vector<Bounds> floors;
    // Borrowed pointers into the scene, collected and used within a single drawScene; do not read
    // them later, as their objects may be gone.
    std::vector<const BlobShadow*> casters;
    Vec3 cameraRight{1, 0, 0}, cameraUp{0, 1, 0};
    Vec4 tint{0};  // the veil over the scene (colour, amount): the UI's opening dimmers
};

RenderSubsystem::RenderSubsystem() = default;
RenderSubsystem::~RenderSubsystem() = default;

// The old device must still exist here, because its resources are destroyed through it. releaseGpu
// also clears `device_`, so the new pointer is stored after it. Setting the same device again
// keeps everything; a new one gets its resources at the next drawNow.
void RenderSubsystem::setDevice(gpu::Device* device) {
    if (device == device_) return;
    releaseGpu();
    device_ = device;
}

// This also forgets the device, so drawNow does nothing until setDevice is called again.
void RenderSubsystem::shutdown(Engine&) { releaseGpu(); }

// Destroys what ensurePipelines made, through the device that made it, and then forgets both. A
// second call finds no device and nothing to destroy.
void RenderSubsystem::releaseGpu() {
    // The atlas's texture may outlive the pipelines (a draw that failed half-way).
    if (device_) atlas_.reset(*device_);
    if (device_ && gpu_) {
        for (auto b : gpu_->vertices) device_->destroyBuffer(b);
        for (auto b : gpu_->indices) device_->destroyBuffer(b);
        device_->destroyBuffer(gpu_->instances);
        device_->destroyBuffer(gpu_->uiVertices);
        device_->destroyBuffer(gpu_->uiIndices);
        for (const auto& byFog : gpu_->scene)
            for (auto p : byFog) device_->destroyPipeline(p);
        for (auto p : gpu_->ui) device_->destroyPipeline(p);
        for (auto b : {gpu_->quadVertices, gpu_->quadIndices, gpu_->shadowInstances, gpu_->particleInstances})
            device_->destroyBuffer(b);
        for (auto p : {gpu_->shadow, gpu_->particlesAdditive, gpu_->particlesAlpha}) device_->destroyPipeline(p);
    }
    gpu_.reset();
    device_ = nullptr;
}

// Starts timing one physics step. The sum restarts only when the frame number changes, so several
// fixed steps in one frame add up: three of 2 ms show as 6 ms.
void RenderSubsystem::physicsBegin() {
    const long long frame = Engine::exists() ? Engine::current().clock().frameCount : 0;
    if (frame != physicsFrameNo_) {
        physicsFrameNo_ = frame;
        physicsFrame_ = 0;
    }
    physicsStart_ = wallSeconds();
}

// Needs a physicsBegin before it in the same step. The stat is written after each step, so it
// holds the running sum of the frame so far.
void RenderSubsystem::physicsEnd() {
    physicsFrame_ += wallSeconds() - physicsStart_;
    stats_.physicsSeconds = physicsFrame_;
}

// Nothing is drawn per fixed step; drawing waits for endOfFrame, and the physics timing comes from
// the timers below.
void RenderSubsystem::fixedStep(Engine&, double) {}

// Makes all GPU resources once per device and returns at once when they exist. It needs `device_`
// set. Everything is built in a local first, so `gpu_` is either null or complete.
void RenderSubsystem::ensurePipelines() {
    if (gpu_) return;
    auto g = std::make_unique<Gpu>();
    for (int blended = 0; blended < 2; ++blended)
        for (int fog = 0; fog < 2; ++fog)
            g->scene[static_cast<std::size_t>(blended)][static_cast<std::size_t>(fog)] =
                device_->createPipeline(scenePipelineDesc(blended != 0, fog != 0));

    // Each pipeline's place is its UiMode value, which flushUi uses to look up a batch's pipeline.
    for (int mode = 0; mode < kUiModes; ++mode)
        g->ui[static_cast<std::size_t>(mode)] = device_->createPipeline(uiPipelineDesc(static_cast<UiMode>(mode)));

    // A mesh's place is its PrimitiveMesh value. The vertices are six floats each, position then
    // normal, as the scene pipeline's attributes read them.
    for (int k = 0; k < kMeshKinds; ++k) {
        const MeshData m = buildPrimitive(static_cast<PrimitiveMesh>(k));
        const std::vector<float> vertices = m.interleaved();
        g->vertices[k] = device_->createBuffer(gpu::BufferKind::Vertex, vertices.data(),
                                               vertices.size() * sizeof(float), gpu::BufferUsage::Static);
        g->indices[k] = device_->createBuffer(gpu::BufferKind::Index, m.indices.data(),
                                              m.indices.size() * sizeof(std::uint16_t), gpu::BufferUsage::Static);
        g->indexCount[k] = static_cast<int>(m.indices.size());
    }
    // Dynamic buffers start at what a busy frame holds: growing one in play reallocates it on the
    // GPU, and on a software rasterizer that stalls the frame that first shows more.
    g->instances = device_->createBuffer(gpu::BufferKind::Vertex, nullptr, 2048 * sizeof(Instance), gpu::BufferUsage::Dynamic);
    // The same six indices per quad, moved on by four vertices each time: quad 1 gives 4 5 6, 4 6
    // 7. The pattern never changes, so one static buffer serves every UI upload. The last quad
    // starts at vertex 63996, which still fits 16 bits.
    std::vector<std::uint16_t> quadIndices;
    quadIndices.reserve(kUiMaxQuads * 6);
    for (int q = 0; q < kUiMaxQuads; ++q) {
        const auto b = static_cast<std::uint16_t>(q * 4);
        quadIndices.insert(quadIndices.end(), {b, std::uint16_t(b + 1), std::uint16_t(b + 2), b, std::uint16_t(b + 2),
                                               std::uint16_t(b + 3)});
    }
    g->uiIndices = device_->createBuffer(gpu::BufferKind::Index, quadIndices.data(),
                                         quadIndices.size() * sizeof(std::uint16_t), gpu::BufferUsage::Static);
    // Room for 4096 quads of four vertices to begin with; a single upload in flushUi can bring up
    // to kUiMaxQuads.
    g->uiVertices = device_->createBuffer(gpu::BufferKind::Vertex, nullptr, 4096 * 4 * sizeof(UiVertex), gpu::BufferUsage::Dynamic);
    g->shadow = device_->createPipeline(shadowPipelineDesc());
    g->particlesAdditive = device_->createPipeline(particlePipelineDesc(true));
    g->particlesAlpha = device_->createPipeline(particlePipelineDesc(false));
    g->quadVertices =
        device_->createBuffer(gpu::BufferKind::Vertex, kQuadCorners, sizeof kQuadCorners, gpu::BufferUsage::Static);
    g->quadIndices = device_->createBuffer(gpu::BufferKind::Index, kQuadIndices, sizeof kQuadIndices, gpu::BufferUsage::Static);
    g->shadowInstances = device_->createBuffer(gpu::BufferKind::Vertex, nullptr, 256 * sizeof(ShadowInstance), gpu::BufferUsage::Dynamic);
    g->particleInstances = device_->createBuffer(gpu::BufferKind::Vertex, nullptr, 4096 * sizeof(ParticleInstance), gpu::BufferUsage::Dynamic);
    gpu_ = std::move(g);
    // Has to follow the move above, as warmUp works through `gpu_`.
    warmUp();
}

// Opens and ends a device frame of its own, so it must run before drawNow begins the real one.
void RenderSubsystem::warmUp() {
    // A software rasterizer compiles each pipeline's code on its first draw; a first draw in the
    // middle of play (the first blast, the first panel) would stall that frame. One draw of each
    // here, of instances that all fall on one point (nothing is drawn), does it at load instead.
    Gpu& g = *gpu_;
    // The four dynamic buffers were created without data, so they get zeros before a draw reads
    // them.
    const std::vector<float> zeros(4 * sizeof(UiVertex) / sizeof(float), 0.0f);
    for (auto b : {g.instances, g.shadowInstances, g.particleInstances, g.uiVertices})
        device_->updateBuffer(b, zeros.data(), zeros.size() * sizeof(float));
    // The UI draws below bind the atlas, so its texture has to exist by then.
    g.atlas = atlas_.upload(*device_);
    device_->beginFrame();
    gpu::DrawCall call;
    call.uniforms = device_->uniforms({gpu::UniformValue::of(Mat4(0))});
    // One triangle is enough to put a pipeline to use.
    call.indexCount = 3;
    for (auto p : {g.scene[0][0], g.scene[0][1], g.scene[1][0], g.scene[1][1]}) {
        call.pipeline = p;
        call.vertices = g.vertices[0];
        call.indices = g.indices[0];
        call.instances = g.instances;
        device_->draw(call);
    }
    call.vertices = g.quadVertices;
    call.indices = g.quadIndices;
    call.pipeline = g.shadow;
    call.instances = g.shadowInstances;
    device_->draw(call);
    call.instances = g.particleInstances;
    for (auto p : {g.particlesAlpha, g.particlesAdditive}) {
        call.pipeline = p;
        device_->draw(call);
    }
    call.vertices = g.uiVertices;
    call.indices = g.uiIndices;
    // UI quads are not instanced; this drops the particle buffer left over from the draws above.
    call.instances = {};
    call.texture = g.atlas;
    call.uniforms = device_->uniforms({gpu::UniformValue::of(Vec4(1, 1, 0, 0))});
    for (auto p : g.ui) {
        call.pipeline = p;
        device_->draw(call);
    }
    device_->endFrame();
}

// With `autoDraw_` off, a frame is drawn only when something calls drawNow itself.
void RenderSubsystem::endOfFrame(Engine& engine) {
    if (autoDraw_) drawNow(engine);
}

// Draws one whole frame into the target. Without a device or a target it returns before anything
// is made or laid out, since the steps below need both.
void RenderSubsystem::drawNow(Engine& engine) {
    if (!device_ || target_.empty()) return;
    ensurePipelines();
    // Whatever switched on after the UI's own pass this frame (end-of-frame routines, late
    // callbacks) is fitted and laid out too, so no panel shows a frame without its text.
    UiSubsystem::layoutPass();
    // The first active environment wins, in the order of scenes, then roots, then the tree under
    // each root.
    const Environment* environment = nullptr;
    for (Scene* s : engine.loadedScenes()) {
        for (std::size_t i = 0; i < s->roots().size() && !environment; ++i)
            walkTree(*s->roots()[i], [](const SceneObject& o) { return o.activeInHierarchy(); },
                     [&](SceneObject& o) {
                         // The visitor cannot stop the walk, so the test for an environment
                         // already found keeps a later one in the same tree from replacing it.
                         if (auto* e = o.getComponent<Environment>(); e && !environment && e->isActiveAndEnabled())
                             environment = e;
                     });
        if (environment) break;
    }
    look_ = lookOf(environment);
    // The UI first: a dimmer it opens with becomes the scene's veil instead of a layer of its own.
    gpu_->tint = Vec4(0);
    // gatherUi clears this too; clearing it here covers a frame with the UI switched off.
    gpu_->quads.clear();
    if (drawUi_) gatherUi(engine);
    device_->beginFrame();
    gpu::PassDesc pass;
    pass.width = target_.width;
    pass.height = target_.height;
    const Vec4& t = gpu_->tint;
    // No shader runs on cleared pixels, so the veil is mixed into the clear colour here: a sky
    // value of 0.8 under a black veil of 0.5 clears to 0.4.
    pass.color = {look_.sky.r + (t.x - look_.sky.r) * t.w, look_.sky.g + (t.y - look_.sky.g) * t.w,
                  look_.sky.b + (t.z - look_.sky.b) * t.w, look_.sky.a};
    device_->beginPass(pass);
    drawScene(engine);
    if (drawUi_) flushUi();
    device_->endFrame();
    // The per-frame lists still hold this frame here and are copied before the next drawScene
    // clears them.
    if (capture_) {
        FrameCapture c;
        c.width = target_.width;
        c.height = target_.height;
        c.screenWidth = gpu_->screenW;
        c.screenHeight = gpu_->screenH;
        c.viewProjection = gpu_->viewProjection;
        c.eye = gpu_->eye;
        c.sunDirection = look_.sunDirection;
        c.sunColor = look_.sunColor;
        c.ambient = look_.ambient;
        c.sky = look_.sky;
        c.fogStart = look_.fogStart;
        c.fogEnd = look_.fogEnd;
        // Both sides number the buckets alike. The capture's count sets the loop, so it must not
        // exceed the renderer's own.
        for (std::size_t b = 0; b < c.buckets.size(); ++b) c.buckets[b] = gpu_->buckets[b];
        c.shadows = gpu_->shadows;
        c.additive = gpu_->additive;
        c.alpha = gpu_->alpha;
        c.cameraRight = gpu_->cameraRight;
        c.cameraUp = gpu_->cameraUp;
        c.tint = gpu_->tint;
        c.ui = std::move(gpu_->capturedUi);
        // A moved-from vector may hold anything valid; flushUi appends to it, so it has to start
        // empty.
        gpu_->capturedUi.clear();
        c.append(*capture_);
    }
    // Read once the whole frame has been issued, so the UI's draws are counted as well.
    stats_.drawCalls = device_->stats().drawCalls;
    stats_.instances = device_->stats().instances;
    ++stats_.framesDrawn;
}

// Works in two halves: the trees are walked into the lists, then the lists are uploaded and drawn.
// It runs inside the pass drawNow opened and needs `look_` and the veil already set. The lists are
// cleared before anything can return, so a capture finds no instances from an earlier frame.
void RenderSubsystem::drawScene(Engine& engine) {
    Gpu& g = *gpu_;
    for (auto& b : g.buckets) b.clear();
    g.shadows.clear();
    g.additive.clear();
    g.alpha.clear();
    g.floors.clear();
    g.casters.clear();
    Camera* camera = findObjectOfType<Camera>();
    // Without a camera the frame shows only the cleared sky and the UI.
    if (!camera) return;
    auto add = [&](PrimitiveMesh mesh, const Mat4& model, const Color& c) {
        // Even buckets are opaque, odd ones blend: kind 2 at alpha 0.5 goes to bucket 5. An alpha
        // of 0.999 or more counts as opaque, which spares a rounding error the blended path.
        const int bucket = static_cast<int>(mesh) * 2 + (c.a < 0.999f ? 1 : 0);
        g.buckets[static_cast<std::size_t>(bucket)].push_back({model, c});
    };
    std::vector<SceneObject*> stack;
    auto visit = [&](SceneObject& o) {
        // Looked up before the drawable test, because an object can cast a shadow while only its
        // child is drawn.
        if (const auto* shadow = o.getComponent<BlobShadow>(); shadow && shadow->isActiveAndEnabled())
            g.casters.push_back(shadow);
        const auto* d = o.getComponent<Drawable>();
        // What is switched off or all but invisible is neither drawn nor counted as a floor.
        if (!d || !d->isActiveAndEnabled() || d->color.a <= 0.001f) return;
        if (d->mesh == PrimitiveMesh::Box || d->mesh == PrimitiveMesh::Plane) g.floors.push_back(d->worldBounds());
        const Mat4 world = o.worldMatrix();
        const auto* animator = o.getComponent<Animator>();
        // Without a running animator the mesh is drawn as it stands, with no head or arms.
        if (!animator || !animator->isActiveAndEnabled()) {
            add(d->mesh, world, d->color);
            return;
        }
        const Pose pose = poseFor(*animator);
        // The head and arms are built on this matrix, so they follow the body's bob, lean and
        // squash.
        const Mat4 body = world * pose.body;
        add(d->mesh, body, d->color);
        // Read from right to left: the sphere is shrunk to 0.62, then raised to 0.82, near the
        // capsule's top at 1. It is a little brighter than the body, to stand out from it.
        add(PrimitiveMesh::Sphere, body * glm::translate(Mat4(1), Vec3(0, 0.82f, 0)) * glm::scale(Mat4(1), Vec3(0.62f)),
            shade(d->color, 1.18f));
        for (int side = -1; side <= 1; side += 2) {
            // The side is -1 or 1, so the two arms turn by opposite angles.
            const float swing = pose.armSwing * static_cast<float>(side);
            // Read from right to left: the box is stretched into an arm, lowered by 0.42, about
            // half its 0.85 length, turned, and moved to the shoulder. Lowering it before the turn
            // makes it swing from its upper end and not around its middle.
            const Mat4 arm = body * glm::translate(Mat4(1), Vec3(0.56f * static_cast<float>(side), 0.35f, 0)) *
                             glm::rotate(Mat4(1), swing, Vec3(1, 0, 0)) *
                             glm::translate(Mat4(1), Vec3(0, -0.42f, 0)) * glm::scale(Mat4(1), Vec3(0.22f, 0.85f, 0.22f));
            add(PrimitiveMesh::Box, arm, shade(d->color, 0.8f));
        }
    };
    for (Scene* s : engine.loadedScenes())
        for (std::size_t i = 0; i < s->roots().size(); ++i)
            walkTree(*s->roots()[i], [](const SceneObject& o) { return o.activeInHierarchy(); }, visit, stack);

    const Mat4 eyeWorld = camera->object().worldMatrix();
    const Vec3 eye = Vec3(eyeWorld[3]);
    // The inverse brings the world into the camera's space, where forward is +z. The projection
    // below looks along -z, so z is flipped: a point 5 units ahead goes from 5 to -5. This
    // mirroring is why the scene pipelines treat clockwise faces as front.
    const Mat4 view = glm::scale(Mat4(1), Vec3(1, 1, -1)) * glm::inverse(eyeWorld);
    const float aspect = static_cast<float>(target_.width) / static_cast<float>(target_.height);
    // An angle of 0 or 180 degrees has no usable projection, so the camera's value is held between
    // 1 and 179.
    const float fov = glm::radians(std::clamp(camera->fieldOfView, 1.0f, 179.0f));
    // What lies nearer than 0.1 or farther than 300 world units is clipped.
    const Mat4 viewProjection = glm::perspective(fov, aspect, 0.1f, 300.0f) * view;
    g.viewProjection = viewProjection;
    g.eye = eye;
    // Normalized because a scaled camera object would otherwise stretch the particle quads that
    // are built on these axes.
    g.cameraRight = glm::normalize(Vec3(eyeWorld[0]));
    g.cameraUp = glm::normalize(Vec3(eyeWorld[1]));

    // Done after the whole walk, since a floor may come later in the trees than the object
    // standing on it.
    for (const BlobShadow* caster : g.casters) {
        const SceneObject& o = caster->object();
        const Vec3 at = o.position();
        // Its feet: the bottom of what it draws (itself or its first drawn child), else its origin.
        float bottom = at.y;
        if (const auto* d = o.getComponentInChildren<Drawable>(); d && d->isActiveAndEnabled())
            bottom = std::min(bottom, d->worldBounds().min().y);
        // With no floor below, the fallback is the feet themselves, so the drop is zero and the
        // shadow sits there at full strength.
        const float floor = floorBelow(g.floors, Vec3(at.x, bottom, at.z), bottom);
        // With a height of 4 and feet 1 unit up, fade is 0.75: an opacity of 0.45 becomes 0.3375,
        // and a radius of 0.6 grows by an eighth to 0.675. A height of zero or less turns fading
        // off and avoids the division.
        const float fade = caster->height > 0 ? 1 - std::clamp((bottom - floor) / caster->height, 0.0f, 1.0f) : 1;
        const float alpha = std::clamp(caster->opacity, 0.0f, 1.0f) * fade;
        // Too faint to see or without size, so not worth an instance.
        if (alpha <= 0.002f || caster->radius <= 0) continue;
        // Lifted off the floor a little so the floor's own depth never wins over it.
        g.shadows.push_back({Vec4(at.x, floor + 0.02f, at.z, caster->radius * (1 + 0.5f * (1 - fade))),
                             Color{0.02f, 0.03f, 0.08f, alpha}});
    }
    if (auto* particles = engine.subsystem<ParticleSubsystem>()) particles->gather(g.additive, g.alpha);

    // One upload for every bucket, then one instanced draw per mesh kind and material state.
    g.packed.clear();
    // Each bucket's place in the packed list: sizes 3, 0 and 2 give starts 0, 3 and 3.
    std::array<int, kMeshKinds * 2> first{};
    for (std::size_t b = 0; b < g.buckets.size(); ++b) {
        first[b] = static_cast<int>(g.packed.size());
        g.packed.insert(g.packed.end(), g.buckets[b].begin(), g.buckets[b].end());
    }
    if (g.packed.empty() && g.shadows.empty() && g.additive.empty() && g.alpha.empty()) return;
    // When there are no meshes the buffer keeps its old contents, which no draw reads, as empty
    // buckets are skipped below.
    if (!g.packed.empty()) device_->updateBuffer(g.instances, g.packed.data(), g.packed.size() * sizeof(Instance));
    const Vec3 sun = look_.sunDirection;
    // The order must match kSceneUniforms. The fog range carries its reciprocal so the shader can
    // multiply: fog from 20 to 70 gives 1/50, or 0.02. lookOf keeps the end beyond the start for
    // this division.
    const gpu::UniformSlice uniforms = device_->uniforms({
        gpu::UniformValue::of(viewProjection), gpu::UniformValue::of(sun), gpu::UniformValue::of(look_.sunColor),
        gpu::UniformValue::of(look_.ambient),  gpu::UniformValue::of(eye),
        gpu::UniformValue::of(Vec4(look_.sky.r, look_.sky.g, look_.sky.b, 1)),
        gpu::UniformValue::of(Vec3(look_.fogStart, look_.fogEnd, 1 / (look_.fogEnd - look_.fogStart))), gpu::UniformValue::of(g.tint)});
    for (int pass = 0; pass < 2; ++pass) {  // opaque first, then the shadows on it, then what blends over it
        if (pass == 1) drawShadows();
        for (int k = 0; k < kMeshKinds; ++k) {
            // The pass number doubles as the odd or even half of the bucket index, and below as
            // the pipeline's blend index.
            const std::size_t b = static_cast<std::size_t>(k * 2 + pass);
            if (g.buckets[b].empty()) continue;
            gpu::DrawCall call;
            // Decided for the whole bucket: one instance reaching the fog sends all of its draw
            // through the fog shader, the rest being too near for it to change them.
            const bool fog = reachesFog(g.buckets[b], static_cast<PrimitiveMesh>(k), eye, look_.fogStart);
            call.pipeline = g.scene[static_cast<std::size_t>(pass)][fog ? 1 : 0];
            call.vertices = g.vertices[static_cast<std::size_t>(k)];
            call.indices = g.indices[static_cast<std::size_t>(k)];
            call.indexCount = g.indexCount[static_cast<std::size_t>(k)];
            call.instances = g.instances;
            // Skips the buckets packed before this one.
            call.firstInstance = first[b];
            call.instanceCount = static_cast<int>(g.buckets[b].size());
            call.uniforms = uniforms;
            device_->draw(call);
        }
    }
    // Last in the scene, so particles blend over everything solid and translucent. They test
    // against its depth but write none.
    drawParticles();
}

// Draws all blob shadows as instances of one quad. It runs between the opaque and the blended
// pass, so shadows darken the floors and translucent things still cover them. It needs the view
// and veil already set for this frame.
void RenderSubsystem::drawShadows() {
    Gpu& g = *gpu_;
    if (g.shadows.empty()) return;
    device_->updateBuffer(g.shadowInstances, g.shadows.data(), g.shadows.size() * sizeof(ShadowInstance));
    gpu::DrawCall call;
    call.pipeline = g.shadow;
    call.vertices = g.quadVertices;
    call.indices = g.quadIndices;
    call.indexCount = 6;
    call.instances = g.shadowInstances;
    call.instanceCount = static_cast<int>(g.shadows.size());
    // In the order of the shadow pipeline's uniform list.
    call.uniforms = device_->uniforms({gpu::UniformValue::of(g.viewProjection), gpu::UniformValue::of(g.tint)});
    device_->draw(call);
}

// Draws both kinds of particle from a single upload: the alpha ones at the front of the buffer,
// the additive ones behind them.
void RenderSubsystem::drawParticles() {
    Gpu& g = *gpu_;
    if (g.additive.empty() && g.alpha.empty()) return;
    // Smoke and debris first, the light over them.
    g.packedParticles.assign(g.alpha.begin(), g.alpha.end());
    g.packedParticles.insert(g.packedParticles.end(), g.additive.begin(), g.additive.end());
    device_->updateBuffer(g.particleInstances, g.packedParticles.data(),
                          g.packedParticles.size() * sizeof(ParticleInstance));
    // The two draws differ only in their tint; the order follows the particle pipeline's uniform
    // list.
    auto uniforms = [&](const Vec4& tint) {
        return device_->uniforms({gpu::UniformValue::of(g.viewProjection), gpu::UniformValue::of(g.cameraRight),
                                  gpu::UniformValue::of(g.cameraUp), gpu::UniformValue::of(g.eye),
                                  gpu::UniformValue::of(tint)});
    };
    gpu::DrawCall call;
    call.vertices = g.quadVertices;
    call.indices = g.quadIndices;
    call.indexCount = 6;
    call.instances = g.particleInstances;
    if (!g.alpha.empty()) {
        call.pipeline = g.particlesAlpha;
        call.instanceCount = static_cast<int>(g.alpha.size());
        call.uniforms = uniforms(g.tint);
        device_->draw(call);
    }
    if (!g.additive.empty()) {
        // The additive draw adds to pixels that already carry the veil's colour, so it takes only
        // the veil's amount; otherwise that colour would be added again with each particle.
        call.uniforms = uniforms(additiveTint(g.tint));
        call.pipeline = g.particlesAdditive;
        // Starts behind the alpha particles: with 30 of those and 12 additive ones, this draw
        // covers instances 30 to 41.
        call.firstInstance = static_cast<int>(g.alpha.size());
        call.instanceCount = static_cast<int>(g.additive.size());
        device_->draw(call);
    }
}

// Sends the gathered quads to the GPU as runs of one mode each and leaves the list empty. It must
// run inside the open pass, after drawScene, for the UI to lie on top.
void RenderSubsystem::flushUi() {
    Gpu& g = *gpu_;
    if (g.quads.empty()) return;
    // Copied because the list is emptied at the end of this method, before drawNow fills the
    // capture.
    if (capture_) g.capturedUi.insert(g.capturedUi.end(), g.quads.begin(), g.quads.end());
    // Comes after all gathering, so every glyph baked for this frame is in the texture before a
    // draw samples it.
    g.atlas = atlas_.upload(*device_);
    const gpu::UniformSlice screen =
        device_->uniforms({gpu::UniformValue::of(Vec4(static_cast<float>(g.screenW), static_cast<float>(g.screenH), 0, 0))});
    const std::vector<UiBatch>& batches = g.uiBatcher.batch(g.quads);
    // The index buffer holds kUiMaxQuads quads: more go up in turns, each drawing its share of the runs.
    const int total = static_cast<int>(g.quads.size() / 4);
    // With 20000 quads the first turn takes 0 to 15999 and the second the remaining 4000. A run of
    // quads 15000 to 16999 is drawn half in each, so the drawing order holds across turns.
    for (int done = 0; done < total; done += kUiMaxQuads) {
        const int end = std::min(total, done + kUiMaxQuads);
        device_->updateBuffer(g.uiVertices, g.quads.data() + static_cast<std::size_t>(done) * 4,
                              static_cast<std::size_t>(end - done) * 4 * sizeof(UiVertex));
        for (const UiBatch& b : batches) {
            // The part of the run that lies in this turn's upload; none when `from` reaches `to`.
            const int from = std::max(b.firstQuad, done), to = std::min(b.firstQuad + b.quads, end);
            if (from >= to) continue;
            gpu::DrawCall call;
            call.pipeline = g.ui[static_cast<std::size_t>(b.mode)];
            call.vertices = g.uiVertices;
            call.indices = g.uiIndices;
            // Counted from the start of this upload, not of the whole list: quad 16000 in the
            // second turn starts at index 0.
            call.firstIndex = (from - done) * 6;
            call.indexCount = (to - from) * 6;
            call.texture = g.atlas;
            call.uniforms = screen;
            device_->draw(call);
        }
    }
    g.quads.clear();
}

// Appends one line of text, a glyph per code point, each moved on by the advance of the one
// before. `pen` and `pixelSize` are in UI screen units. gatherUi must have set the screen size
// first, as the scale divides by it.
void RenderSubsystem::addGlyphs(const FontFace& face, const std::u32string& text, Vec2 pen, float pixelSize,
                                Color color) {
    Gpu& g = *gpu_;
    const float toDrawable = static_cast<float>(target_.height) / static_cast<float>(g.screenH);
    // Glyphs are baked at the size they cover on the target: 22.5 units on a 1080 high screen
    // drawn to 2160 pixels bakes at 45. The clamp limits only the bitmap; the quad keeps the size
    // asked for.
    const int bake = std::clamp(static_cast<int>(std::lround(pixelSize * toDrawable)), 4, 256);
    // From font units to screen units: 1000 units per em at size 20 gives 0.02.
    const float scale = pixelSize / static_cast<float>(face.unitsPerEm());
    for (char32_t c : text) {
        int gi = face.glyphIndex(c);
        // Index 0 means the face lacks the character.
        if (gi == 0) gi = face.replacementGlyph();
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // A glyph with nothing to draw, such as a space, still moves the pen below.
        if (face.box(gi, x0, y0, x1, y1)) {
            const auto& e = atlas_.glyph(face, gi, bake);
            if (e.valid) {
                const float ax = pen.x + static_cast<float>(x0) * scale, bx = pen.x + static_cast<float>(x1) * scale;
                const float ay = pen.y + static_cast<float>(y0) * scale, by = pen.y + static_cast<float>(y1) * scale;
                // The same corner order as pushQuad. The closing zeros are the half sizes and
                // radius, which a glyph has no use for, and mode 0.
                g.quads.push_back({ax, ay, e.uvMin.x, e.uvMin.y, color.r, color.g, color.b, color.a, 0, 0, 0, 0});
                g.quads.push_back({ax, by, e.uvMin.x, e.uvMax.y, color.r, color.g, color.b, color.a, 0, 0, 0, 0});
                g.quads.push_back({bx, by, e.uvMax.x, e.uvMax.y, color.r, color.g, color.b, color.a, 0, 0, 0, 0});
                g.quads.push_back({bx, ay, e.uvMax.x, e.uvMin.y, color.r, color.g, color.b, color.a, 0, 0, 0, 0});
            }
        }
        pen.x += static_cast<float>(face.advance(gi)) * scale;
    }
}

// Fills the quad list from the active root canvases, lowest sort order first, with the overlay
// last. Full-screen images that come before any quad go into the scene's veil instead. It sets the
// screen size that addGlyphs, drawOverlay and flushUi rely on.
void RenderSubsystem::gatherUi(Engine& engine) {
    Gpu& g = *gpu_;
    const auto& app = Application::settings();
    g.screenW = std::max(app.screenWidth, 1);
    g.screenH = std::max(app.screenHeight, 1);
    const float toDrawable = static_cast<float>(target_.height) / static_cast<float>(g.screenH);
    g.quads.clear();

    std::vector<std::pair<int, SceneObject*>> canvases;
    auto findCanvases = [&](SceneObject& root) {
        walkTree(root, [](const SceneObject& o) { return o.activeInHierarchy(); }, [&](SceneObject& o) {
            // Only root canvases are listed; one nested inside is reached by its root's walk and
            // would otherwise be drawn twice.
            if (auto* c = o.getComponent<Canvas>(); c && c->isActiveAndEnabled() && c->isRoot())
                canvases.emplace_back(c->sortOrder, &o);
        });
    };
    for (Scene* s : engine.loadedScenes())
        for (std::size_t i = 0; i < s->roots().size(); ++i) findCanvases(*s->roots()[i]);
    // Stable, and by sort order alone, so canvases with equal orders keep their scene order in
    // each frame. Comparing whole pairs would order them by address.
    std::stable_sort(canvases.begin(), canvases.end(), [](auto& a, auto& b) { return a.first < b.first; });

    // Baking a glyph below can make the atlas start over, which spoils the texture coordinates
    // already written; a changed number tells.
    const int generation = atlas_.generation();
    std::vector<SceneObject*> stack;
    auto visit = [&](SceneObject& o) {
        // Goes through all components, since one object can carry more than one graphic.
        for (auto& comp : o.components()) {
            auto* graphic = dynamic_cast<Graphic*>(comp.get());
            if (!graphic || !graphic->isActiveAndEnabled()) continue;
            const Color c = graphic->color;
            if (auto* image = dynamic_cast<Image*>(graphic)) {
                const UiRect* rt = image->rectTransform();
                if (!rt || c.a <= 0.001f) continue;
                const UiSpace space = rt->space();
                const Rect r = space.toScreen(rt->rect());
                // A negative scale can swap the corners, and the code below needs the smaller one
                // first.
                const Vec2 lo = glm::min(r.min, r.max), hi = glm::max(r.min, r.max);
                const Vec2 half = (hi - lo) * 0.5f;
                if (half.x <= 0 || half.y <= 0) continue;
                // Over the whole screen (its rounded corners off it) before any other UI: a veil
                // mixed into the scene's own pixels, never a second layer over all of them.
                const float corner = image->cornerRadius * std::abs(space.scale.y);
                // The margin keeps rounded corners off the screen: with a corner of 10 on 1920 by
                // 1080, the image must reach from -10 to 1930 and from -10 to 1090.
                if (g.quads.empty() && lo.x <= -corner && lo.y <= -corner && hi.x >= static_cast<float>(g.screenW) + corner &&
                    hi.y >= static_cast<float>(g.screenH) + corner) {
                    // No quad is added, so the list stays empty and a second dimmer right after
                    // this one joins the same veil.
                    g.tint = veiled(g.tint, c);
                    continue;
                }
                // The shape's distance runs in drawable pixels so its edge stays one pixel soft.
                const float radius = image->cornerRadius * std::abs(space.scale.y) * toDrawable;
                const Vec2 hd = half * toDrawable;
                pushRoundedRect(g.quads, {0, 0, 0, 0, c.r, c.g, c.b, c.a, hd.x, hd.y, radius, 1}, lo, hi, toDrawable);
            } else if (auto* text = dynamic_cast<Text*>(graphic)) {
                const TextInfo& info = text->textInfo();
                if (info.meshInfo.empty()) continue;
                const UiSpace space = uiSpaceOf(&o);
                const float toPixels = std::abs(space.scale.y) * toDrawable;
                const MeshInfo& mesh = info.meshInfo[0];
                // Each quad names its glyph: the shaped glyph of the face that has it, at its run's size.
                // The shadow goes first, so that every glyph covers every shadow.
                const Color shade = text->shadowColor;
                const bool shadowed = shade.a > 0.001f;
                // Pass 0 lays the shadows, pass 1 the text; text without a visible shadow starts
                // at pass 1.
                for (int pass = shadowed ? 0 : 1; pass < 2; ++pass) {
                    const Vec2 shift = pass == 0 ? text->shadowOffset : Vec2(0);
                    // The second test stops at the last glyph that has all four of its vertices.
                    for (std::size_t q = 0; q < mesh.glyphs.size() && 4 * q + 3 < mesh.vertices.size(); ++q) {
                        const GlyphQuad& gq = mesh.glyphs[q];
                        if (!gq.face) continue;
                        const int bake = std::clamp(static_cast<int>(std::lround(gq.size * toPixels)), 4, 256);
                        const auto& e = atlas_.glyph(*gq.face, gq.glyph, bake);
                        if (!e.valid) continue;
                        const Vec2 uv[4] = {{e.uvMin.x, e.uvMin.y}, {e.uvMin.x, e.uvMax.y}, {e.uvMax.x, e.uvMax.y},
                                            {e.uvMax.x, e.uvMin.y}};
                        for (std::size_t k = 0; k < 4; ++k) {
                            const std::size_t vi = 4 * q + k;
                            const Vec2 p = space.toScreen(Vec2(mesh.vertices[vi]) + shift);
                            // Vertices beyond the colour list take the graphic's own colour.
                            Color vc = vi < mesh.colors.size() ? mesh.colors[vi] : c;
                            // The shadow has its own colour but fades with the text: a shadow
                            // alpha of 0.5 under text at 0.5 shows at 0.25.
                            if (pass == 0) vc = {shade.r, shade.g, shade.b, shade.a * vc.a};
                            g.quads.push_back({p.x, p.y, uv[k].x, uv[k].y, vc.r, vc.g, vc.b, vc.a, 0, 0, 0, 0});
                        }
                    }
                }
            }
        }
    };
    for (auto& [order, root] : canvases)
        walkTree(*root, [](const SceneObject& o) { return o.activeInHierarchy(); }, visit, stack);
    if (showOverlay_) drawOverlay();
    if (atlas_.generation() != generation) {
        // The atlas started over while this frame was gathered: gather once more on the fresh atlas.
        g.quads.clear();
        // The veil has to start over as well, or its dimmers would count twice: a black one of 0.5
        // would become 0.75.
        g.tint = Vec4(0);
        for (auto& [order, root] : canvases)
            walkTree(*root, [](const SceneObject& o) { return o.activeInHierarchy(); }, visit, stack);
        if (showOverlay_) drawOverlay();
    }
}

// Adds the overlay's lines in the lower part of the UI's coordinate range on a dark, rounded panel
// near the top edge. It is called after the canvases are walked, so it covers them.
void RenderSubsystem::drawOverlay() {
    Gpu& g = *gpu_;
    const auto face = FontFace::defaultFace();
    // 48 text heights fill the screen: 22.5 units at 1080, so the overlay keeps its share of the
    // screen at any resolution.
    const float size = static_cast<float>(g.screenH) / 48.0f;
    const float lineHeight = size * 1.25f;
    // As wide as the longest line (about 0.56 em a character), within the screen.
    std::size_t longest = 0;
    for (const auto& line : overlay_) longest = std::max(longest, line.size());
    // At size 22.5 the panel is at least 360 wide; a 40 character line makes it 526.5. The cap
    // leaves half a text size free on both sides.
    const float width = std::min(std::max(size * 16, static_cast<float>(longest) * size * 0.56f + size),
                                 static_cast<float>(g.screenW) - size);
    const float height = lineHeight * static_cast<float>(overlay_.size()) + size * 0.5f;
    const float top = static_cast<float>(g.screenH) - size * 0.5f;
    const float toDrawable = static_cast<float>(target_.height) / static_cast<float>(g.screenH);
    const Vec2 lo(size * 0.5f, top - height), hi(size * 0.5f + width, top);
    const Vec2 half = (hi - lo) * 0.5f, mid = (hi + lo) * 0.5f;
    const float sx[4] = {lo.x, lo.x, hi.x, hi.x}, sy[4] = {lo.y, hi.y, hi.y, lo.y};
    // One quad of black at 0.6 alpha with corners of 8 screen units. Its offsets and sizes are in
    // drawable pixels, as pushQuad writes them.
    for (int k = 0; k < 4; ++k)
        g.quads.push_back({sx[k], sy[k], (sx[k] - mid.x) * toDrawable, (sy[k] - mid.y) * toDrawable, 0, 0, 0, 0.6f,
                           half.x * toDrawable, half.y * toDrawable, 8 * toDrawable, 1});
    // The first baseline: a quarter of the text size as padding, then one text height down. y
    // grows upwards, so later lines subtract.
    float y = top - size * 0.25f - size;
    for (const auto& line : overlay_) {
        std::u32string u;
        // Each byte becomes one code point. Reading it as unsigned keeps a byte above 127 from
        // turning into a huge value through its sign.
        for (unsigned char ch : line) u.push_back(ch);
        addGlyphs(*face, u, Vec2(size, y), size, Color{1, 1, 1, 1});
        y -= lineHeight;
    }
}

namespace {
// Brackets the physics subsystems' steps (orders -50 and -40) so the overlay can show their cost.
class PhysicsTimer : public Subsystem {
public:
    // One class serves both ends of the bracket; the flag says which one this is.
    explicit PhysicsTimer(bool begin) : begin_(begin) {}
    std::string name() const override { return begin_ ? "render-physics-begin" : "render-physics-end"; }
    void fixedStep(Engine& engine, double) override {
        // The engine makes its subsystems once, when it is made, so the renderer found at the first
        // step (or its absence) stands; a search per step cost a dynamic cast per subsystem.
        if (engine_ != &engine) {
            engine_ = &engine;
            render_ = engine.subsystem<RenderSubsystem>();
        }
        if (render_) begin_ ? render_->physicsBegin() : render_->physicsEnd();
    }

private:
    bool begin_;
    // Only compared, to tell whether `render_` was looked up in the engine now stepping.
    const Engine* engine_ = nullptr;
    RenderSubsystem* render_ = nullptr;
};
}  // namespace

// Must run before the engine is made, because that is when it creates the subsystems added here.
void registerRenderTypes() {
    reflect<Environment>("Environment")
        .base<Component>()
        .field("sky", &Environment::sky)
        .tooltip("Clear colour behind everything, and the colour fog fades into [r, g, b, a].")
        .field("sunDirection", &Environment::sunDirection)
        .tooltip("Direction towards the sun, in world space.")
        .field("sunColor", &Environment::sunColor)
        .tooltip("Light the sun adds on faces turned to it [r, g, b].")
        .field("ambient", &Environment::ambient)
        .tooltip("Light every face gets [r, g, b].")
        .field("fogStart", &Environment::fogStart)
        .tooltip("Distance from the eye where fog begins, in world units.")
        .field("fogEnd", &Environment::fogEnd)
        .tooltip("Distance from the eye where fog hides everything, in world units.");
    // Orders -60 and -30 enclose the physics steps at -50 and -40. A physics subsystem placed
    // outside that range would go unmeasured.
    Subsystems::add("render-physics-begin", -60, [] { return std::make_unique<PhysicsTimer>(true); });
    Subsystems::add("render-physics-end", -30, [] { return std::make_unique<PhysicsTimer>(false); });
    Subsystems::add("render", 1000, [] { return std::make_unique<RenderSubsystem>(); });
    registerParticleTypes();
}

}  // namespace engine

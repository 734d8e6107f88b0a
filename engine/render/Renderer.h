#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/PixelSize.h"
#include "engine/gpu/Device.h"
#include "engine/render/GlyphAtlas.h"
#include "engine/runtime/Subsystem.h"

namespace engine {

class Environment;
class FontFace;

// How the world is drawn this frame: the scene's Environment, or its defaults when it has none.
struct SceneLook {
    Color sky;
    Vec3 sunDirection;  // towards the sun, unit length
    Vec3 sunColor;
    Vec3 ambient;
    float fogStart = 0, fogEnd = 1;
};
SceneLook lookOf(const Environment* environment);

// Draws the frame from components: the scene's Drawables through the main Camera, then the UI's
// canvases in sort order on top. It joins the loop at the end of each frame, after destroys and
// scene loads and after the UI has laid itself out, so what is drawn is what the frame left and
// where the pointer hits. Without a device (headless) it draws nothing and costs nothing.
class RenderSubsystem : public Subsystem {
public:
    RenderSubsystem();
    ~RenderSubsystem() override;
    std::string name() const override { return "render"; }
    void fixedStep(Engine&, double) override;
    void endOfFrame(Engine& engine) override;
    void shutdown(Engine&) override;

    // The device to draw with and the drawable's size; a null device or an empty size draws nothing
    // (a minimized window). Pipelines are made on the first draw: a shader error throws then. What
    // was made on the device before goes back to it here, and at shutdown: the device must still
    // be there (the engine ends before its platform).
    void setDevice(gpu::Device* device);
    void setTarget(PixelSize drawable) { target_ = drawable; }
    PixelSize target() const { return target_; }
    // Draw at the end of each frame (on by default once a device is set). Off, `drawNow` draws.
    void setAutoDraw(bool on) { autoDraw_ = on; }
    // Off, frames show the scene alone (a level's overview picture).
    void setDrawUi(bool on) { drawUi_ = on; }
    void drawNow(Engine& engine);
    // Appends every drawn frame's instances, uniforms and UI vertices to `out` (FrameCapture.h),
    // for the bare renderer in bench/ to replay; null stops.
    void captureFrames(std::ostream* out) { capture_ = out; }

    // The look the last frame was drawn with.
    const SceneLook& look() const { return look_; }
    // The frame-time overlay (F3): lines of text drawn last, top left.
    void setOverlay(std::vector<std::string> lines) { overlay_ = std::move(lines); }
    bool overlayShown() const { return showOverlay_; }
    void toggleOverlay() { showOverlay_ = !showOverlay_; }
    void showOverlay(bool on) { showOverlay_ = on; }

    struct Stats {
        int drawCalls = 0;
        int instances = 0;
        long long framesDrawn = 0;
        double physicsSeconds = 0;  // the last frame's physics steps, wall time
    };
    const Stats& stats() const { return stats_; }
    // Marks where the physics of a step starts and ends (the timing subsystems around physics).
    void physicsBegin();
    void physicsEnd();

private:
    struct Gpu;
    void ensurePipelines();
    void warmUp();
    void releaseGpu();
    void drawScene(Engine& engine);
    void drawShadows();
    void drawParticles();
    void gatherUi(Engine& engine);
    void drawOverlay();
    void flushUi();
    void addGlyphs(const FontFace& face, const std::u32string& text, Vec2 pen, float pixelSize, Color color);

    gpu::Device* device_ = nullptr;
    std::unique_ptr<Gpu> gpu_;
    PixelSize target_;
    bool autoDraw_ = true;
    bool drawUi_ = true;
    bool showOverlay_ = false;
    std::vector<std::string> overlay_;
    SceneLook look_ = lookOf(nullptr);
    std::ostream* capture_ = nullptr;
    GlyphAtlas atlas_;
    Stats stats_;
    double physicsStart_ = 0, physicsFrame_ = 0;
    long long physicsFrameNo_ = -1;
};

void registerRenderTypes();

}  // namespace engine

#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/data/Asset.h"
#include "engine/data/Reflection.h"
#include "engine/object/Component.h"
#include "engine/render/FrameCapture.h"
#include "engine/runtime/Subsystem.h"

namespace engine {

enum class ParticleBlend { Additive, Alpha };

// What one kind of particle does, as data (content/Particles/*.json): how many start at once or
// per second, how long they live, how fast and how widely they leave, what pulls them, and how
// their size and colour run from birth to death.
class ParticleEffect : public Asset {
public:
    int burst = 10;               // particles a burst starts
    float rate = 0;               // particles per second an emitter starts while it runs
    Vec2 lifetime{0.3f, 0.6f};    // seconds, least and most
    Vec2 speed{1, 3};             // world units per second, least and most
    float spread = 30;            // degrees around the direction; 180 sends them every way
    float gravity = 0;            // world units per second squared, down (negative rises)
    float drag = 0;               // share of the speed lost per second
    Vec2 size{0.2f, 0.05f};       // world units across: at birth, at death
    Color colorStart{1, 1, 1, 1};
    Color colorEnd{1, 1, 1, 0};
    float stretch = 0;            // seconds of motion a particle is drawn long along its velocity
    float bounce = -1;            // below 0: falls through the floor; else the speed kept off it
    ParticleBlend blend = ParticleBlend::Additive;
    int maxParticles = 256;       // alive at once; the oldest make room
};

// Runs an effect from its object for as long as it is enabled: `rate` particles a second along the
// way the object moves, leaving backwards from its forward axis (a trail, a fire), and `burst` of
// them on its first frame.
class ParticleEmitter : public Component {
public:
    Ref<ParticleEffect> effect;

protected:
    void onEnabled() override;
    void onUpdate() override;

private:
    double owed_ = 0;
    Vec3 last_{0};
    bool started_ = false;
};

// Particles of every effect, moved with the game's (scaled) time and drawn by the renderer in one
// instanced draw per blend. Their randomness comes from a generator of their own, started from the
// engine's seeded one, so two runs look alike and the game's own draws never shift.
class ParticleSubsystem : public Subsystem {
public:
    std::string name() const override { return "particles"; }
    void boot(Engine& engine) override;
    void update(Engine& engine) override;
    void shutdown(Engine&) override { pools_.clear(); }
    nlohmann::json dump() const override;

    // Starts `count` particles of `effect` (its `burst` when negative) at `at`, leaving around
    // `direction`.
    void emit(const ParticleEffect& effect, const Vec3& at, const Vec3& direction, int count = -1);
    // The living particles, by blend, as the renderer draws them.
    void gather(std::vector<ParticleInstance>& additive, std::vector<ParticleInstance>& alpha) const;
    std::size_t alive() const;

private:
    struct Particle {
        Vec3 position, velocity;
        float age, life;
        Bounds floor;  // the box it lands on, when its effect bounces
    };
    struct Pool {
        const ParticleEffect* effect = nullptr;
        std::vector<Particle> particles;
    };
    std::map<std::string, Pool> pools_;  // by effect path: a stable order for every run
    RandomGenerator random_;
    long long emitted_ = 0;
};

// The game's way in: bursts the effect at `path` under the content folder ("Particles/Sparks") at a
// point, towards a direction. A missing or broken effect is reported once and draws nothing.
namespace Particles {
void burst(const std::string& path, const Vec3& at, const Vec3& direction);
}

// A soft round shadow on the floor under its object: the highest box or plane top below the
// object's position, found from the level's drawables each frame. It widens and fades as the
// object rises above the floor.
class BlobShadow : public Component {
public:
    float radius = 0.6f;   // world units, on the floor right under the object
    float opacity = 0.45f;
    float height = 4;      // world units above the floor where it has faded out

    // Gives `o` a shadow of `radius` unless it has one.
    static void addTo(SceneObject& o, float radius);
};

// The height of the floor under `at` among `floors` (world boxes of boxes and planes): the highest
// top at or below `at`, within the box across; `fallback` when none is.
float floorBelow(const std::vector<Bounds>& floors, const Vec3& at, float fallback);

void registerParticleTypes();

}  // namespace engine

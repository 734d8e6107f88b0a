/*
 * Simulates particles on the CPU and turns them into per-instance data for drawing. Bursts and
 * emitters both end in ParticleSubsystem::emit, which fills one pool per effect path; update then
 * moves and retires the particles, and gather sorts the living ones by blend mode. The pools hold
 * plain pointers to their effects, so an effect must outlive the subsystem's use of it. Randomness
 * comes from a generator of the subsystem's own.
 */
#include "engine/render/Particles.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/data/AssetDatabase.h"
#include "engine/object/SceneObject.h"
#include "engine/render/Drawable.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Time.h"

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;

// The fallback is returned as it is, so it has to be of unit length already.
Vec3 unitOr(const Vec3& v, const Vec3& fallback) {
    const float l = glm::length(v);
    return l > 1e-6f ? v / l : fallback;
}

// Floors as the level's drawables lay them out: every active box and plane, as world boxes.
std::vector<Bounds> levelFloors(Engine& engine) {
    std::vector<Bounds> floors;
    // Working space for walkTree, kept outside the loops so that one vector serves all the roots.
    std::vector<SceneObject*> stack;
    for (Scene* s : engine.loadedScenes())
        for (std::size_t i = 0; i < s->roots().size(); ++i)
            walkTree(*s->roots()[i], [](const SceneObject& o) { return o.activeInHierarchy(); },
                     [&](SceneObject& o) {
                         const auto* d = o.getComponent<Drawable>();
                         if (d && d->isActiveAndEnabled() &&
                             (d->mesh == PrimitiveMesh::Box || d->mesh == PrimitiveMesh::Plane))
                             floors.push_back(d->worldBounds());
                     },
                     stack);
    return floors;
}

// Alpha is mixed like the other channels. t is not clamped here, so the caller keeps it within 0
// to 1.
Color mixColor(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

namespace {
// Picks the highest top at or below the point whose sides enclose it, edges included. With tops at
// 0 and 2, a point at height 1.5 gets 0, and one at 1.9995 still gets 2 through the small
// tolerance. The result points into `floors` and lasts only as long as that vector; null means
// there is nothing underneath.
const Bounds* floorUnder(const std::vector<Bounds>& floors, const Vec3& at) {
    const Bounds* best = nullptr;
    for (const Bounds& b : floors) {
        const Vec3 lo = b.min(), hi = b.max();
        if (at.x < lo.x || at.x > hi.x || at.z < lo.z || at.z > hi.z) continue;
        if (hi.y <= at.y + 1e-3f && (!best || hi.y > best->max().y)) best = &b;
    }
    return best;
}
}  // namespace

float floorBelow(const std::vector<Bounds>& floors, const Vec3& at, float fallback) {
    const Bounds* b = floorUnder(floors, at);
    return b ? b->max().y : fallback;
}

void ParticleSubsystem::boot(Engine&) {
    // A copy of the engine's generator, just seeded: drawing from the copy leaves the game's own
    // sequence where it is.
    RandomGenerator from = Random::shared();
    // One draw, shifted up, and a second one fill the 64-bit seed, so the particles follow from
    // the state the shared generator has at boot.
    random_.reseed((static_cast<std::uint64_t>(from.next()) << 32 | from.next()) ^ 0x7061727469636c65ULL);
}

void ParticleSubsystem::emit(const ParticleEffect& effect, const Vec3& at, const Vec3& direction, int count) {
    // A negative count asks for the effect's own burst. A burst of 20 with maxParticles 12 starts
    // 12, as the rest would only push out particles of the same call.
    const int n = std::min(count < 0 ? effect.burst : count, std::max(effect.maxParticles, 0));
    if (n <= 0) return;
    Pool& pool = pools_[effect.path()];
    // Set again at each call: effects with the same path share a pool, and the latest one governs
    // all its particles.
    pool.effect = &effect;
    const Vec3 axis = unitOr(direction, Vec3(0, 1, 0));
    // Two directions across the axis, to turn it by the spread.
    const Vec3 other = std::abs(axis.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
    // `other` is chosen well away from the axis, because the cross product of nearly parallel
    // vectors is close to zero and cannot be normalized. v needs no normalizing, being the product
    // of two perpendicular unit vectors.
    const Vec3 u = glm::normalize(glm::cross(axis, other)), v = glm::cross(axis, u);
    const float cosSpread = std::cos(std::clamp(effect.spread, 0.0f, 180.0f) * kPi / 180.0f);
    // The floor under the burst, as far as it reaches: what flies off its edge falls on.
    Bounds floor = Bounds::fromMinMax(Vec3(0, -1e30f, 0), Vec3(0, -1e30f, 0));
    if (effect.bounce >= 0 && Engine::exists()) {
        // All particles of a call start at the same point, so one search of the level serves them
        // all.
        const std::vector<Bounds> floors = levelFloors(Engine::current());
        if (const Bounds* b = floorUnder(floors, at)) floor = *b;
    }
    const std::size_t cap = static_cast<std::size_t>(std::max(effect.maxParticles, 1));
    for (int i = 0; i < n; ++i) {
        // Uniform over the cap of directions within the spread.
        const float z = random_.range(cosSpread, 1.0f);
        const float phi = random_.range(0.0f, 2 * kPi);
        // Rounding can leave 1 - z * z just below zero, where the root would be NaN.
        const float r = std::sqrt(std::max(0.0f, 1 - z * z));
        const Vec3 dir = axis * z + u * (r * std::cos(phi)) + v * (r * std::sin(phi));
        Particle p;
        p.position = at;
        // A range given the wrong way round collapses to its first value: [3, 1] always gives 3.
        // The lifetime below does the same.
        p.velocity = dir * random_.range(effect.speed.x, std::max(effect.speed.x, effect.speed.y));
        p.age = 0;
        // The lower limit keeps gather's division by life away from zero.
        p.life = std::max(random_.range(effect.lifetime.x, std::max(effect.lifetime.x, effect.lifetime.y)), 0.01f);
        p.floor = floor;
        // The vector stays in order of birth, so the front is the oldest. With a cap of 100 and 95
        // alive, a burst of 10 drops the first 5.
        if (pool.particles.size() >= cap) pool.particles.erase(pool.particles.begin());
        pool.particles.push_back(p);
        ++emitted_;
    }
}

void ParticleSubsystem::update(Engine&) {
    const float dt = static_cast<float>(Time::deltaTime());
    // While game time stands still the particles neither move nor age.
    if (dt <= 0) return;
    for (auto& [path, pool] : pools_) {
        const ParticleEffect& e = *pool.effect;
        // Without the limit at 0, a strong drag in a long frame would turn the motion around: drag
        // 20 over 0.1 s would give a factor of -1. Drag 2 over the same frame keeps 0.8.
        const float keep = std::max(0.0f, 1 - e.drag * dt);
        for (Particle& p : pool.particles) {
            p.age += dt;
            p.velocity.y -= e.gravity * dt;
            p.velocity *= keep;
            p.position += p.velocity * dt;
            const Vec3 lo = p.floor.min(), hi = p.floor.max();
            // Only a half-unit band under the top counts as a hit. A particle that went over the
            // edge and is already deeper keeps falling, even if it drifts back beneath the floor.
            if (p.position.y < hi.y && p.position.y > hi.y - 0.5f && p.position.x >= lo.x && p.position.x <= hi.x &&
                p.position.z >= lo.z && p.position.z <= hi.z) {
                p.position.y = hi.y;
                // A fall at 4 with bounce 0.5 becomes a rise at 2, and bounce 0 leaves it lying.
                // The sideways factors act per contact, not per second, so a resting particle soon
                // stops sliding.
                p.velocity.y = -p.velocity.y * e.bounce;
                p.velocity.x *= 0.6f;
                p.velocity.z *= 0.6f;
            }
        }
        // Removal waits until the loop over the pool is done, and it keeps the order of birth that
        // emit relies on.
        std::erase_if(pool.particles, [](const Particle& p) { return p.age >= p.life; });
    }
}

// Appends to both lists without clearing them, so the caller hands in empty ones for a new frame.
void ParticleSubsystem::gather(std::vector<ParticleInstance>& additive, std::vector<ParticleInstance>& alpha) const {
    for (const auto& [path, pool] : pools_) {
        const ParticleEffect& e = *pool.effect;
        auto& out = e.blend == ParticleBlend::Additive ? additive : alpha;
        for (const Particle& p : pool.particles) {
            const float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
            const float size = e.size.x + (e.size.y - e.size.x) * t;
            const Color c = mixColor(e.colorStart, e.colorEnd, t);
            // Particles that would not be seen are left out here but stay in the pool until their
            // life ends.
            if (size <= 0 || c.a <= 0.002f) continue;
            // The instance takes half the width: size [0.2, 0] at mid-life is 0.1 wide and goes
            // out as 0.05. A velocity of 10 with stretch 0.05 gives a streak vector 0.5 long.
            out.push_back({Vec4(p.position, size * 0.5f), c, Vec4(p.velocity * e.stretch, 0)});
        }
    }
}

std::size_t ParticleSubsystem::alive() const {
    std::size_t n = 0;
    for (const auto& [path, pool] : pools_) n += pool.particles.size();
    return n;
}

// "emitted" is a running total that includes particles already gone. An effect whose particles
// have all died stays listed with 0, since its pool is kept.
nlohmann::json ParticleSubsystem::dump() const {
    nlohmann::json effects = nlohmann::json::object();
    for (const auto& [path, pool] : pools_) effects[path] = pool.particles.size();
    return {{"emitted", emitted_}, {"alive", effects}};
}

// Starting afresh keeps an emitter that was off and moved meanwhile from drawing a line from its
// old place, and lets it give its opening burst again.
void ParticleEmitter::onEnabled() {
    owed_ = 0;
    last_ = object().position();
    started_ = false;
}

void ParticleEmitter::onUpdate() {
    const ParticleEffect* e = effect.get();
    if (!e || !Engine::exists()) return;
    auto* particles = Engine::current().subsystem<ParticleSubsystem>();
    if (!particles) return;
    const Vec3 now = object().position();
    // The opening burst waits for the first update that has both an effect and a subsystem.
    if (!started_) {
        started_ = true;
        particles->emit(*e, now, -object().forward());
    }
    // The fraction is carried over, so low rates work at any frame rate: 30 per second at 0.05 s
    // per frame owes 1.5, starts one and keeps 0.5, then starts two in the next frame.
    owed_ += e->rate * Time::deltaTime();
    const int n = static_cast<int>(owed_);
    owed_ -= n;
    // Spread along the way moved this frame, so a fast object leaves a line, not dots.
    for (int i = 0; i < n; ++i)
        particles->emit(*e, last_ + (now - last_) * (static_cast<float>(i + 1) / static_cast<float>(n)),
                        -object().forward(), 1);
    // Moved on even when nothing was due, so the next particles are spread over the latest frame's
    // path only.
    last_ = now;
}

namespace Particles {
void burst(const std::string& path, const Vec3& at, const Vec3& direction) {
    if (!Engine::exists()) return;
    Engine& engine = Engine::current();
    auto* particles = engine.subsystem<ParticleSubsystem>();
    if (!particles) return;
    const ParticleEffect* effect = nullptr;
    try {
        effect = engine.assets().load<ParticleEffect>(path);
    } catch (const Error& e) {
        // An effect that fails to load is reported once per path for the whole process, or a burst
        // repeated in play would flood the log.
        static std::set<std::string> told;
        if (told.insert(path).second) Log::warning(std::string("particles: ") + e.what() + "; the effect is not drawn");
        return;
    }
    particles->emit(*effect, at, direction);
}
}  // namespace Particles

void BlobShadow::addTo(SceneObject& o, float r) {
    // An existing shadow is left alone, and its radius is not changed to r.
    if (o.getComponent<BlobShadow>()) return;
    o.addComponent<BlobShadow>()->radius = r;
}

// The emitter and Particles::burst look the subsystem up by type and do nothing in an engine that
// has none, so the registration at the end is what makes effects appear.
void registerParticleTypes() {
    reflectEnum<ParticleBlend>("ParticleBlend", {{"Additive", 0}, {"Alpha", 1}});
    reflect<ParticleEffect>("ParticleEffect")
        .base<Asset>()
        .field("burst", &ParticleEffect::burst).atLeast(0).tooltip("Particles a burst starts.")
        .field("rate", &ParticleEffect::rate).atLeast(0).unit("per second")
        .tooltip("Particles an emitter starts per second while it runs.")
        .field("lifetime", &ParticleEffect::lifetime).unit("seconds").tooltip("Life of a particle [least, most].")
        .field("speed", &ParticleEffect::speed).unit("world units per second").tooltip("Start speed [least, most].")
        .field("spread", &ParticleEffect::spread).atLeast(0).unit("degrees")
        .tooltip("Cone around the direction they leave in; 180 sends them every way.")
        .field("gravity", &ParticleEffect::gravity).unit("world units per second squared")
        .tooltip("Pull downwards; negative rises (smoke).")
        .field("drag", &ParticleEffect::drag).atLeast(0).tooltip("Share of the speed lost per second.")
        .field("size", &ParticleEffect::size).unit("world units").tooltip("Width [at birth, at death].")
        .field("colorStart", &ParticleEffect::colorStart).tooltip("Colour at birth [r, g, b, a].")
        .field("colorEnd", &ParticleEffect::colorEnd).tooltip("Colour at death [r, g, b, a].")
        .field("stretch", &ParticleEffect::stretch).atLeast(0).unit("seconds")
        .tooltip("Drawn this many seconds of motion long along the velocity (sparks, streaks).")
        .field("bounce", &ParticleEffect::bounce)
        .tooltip("Below 0 they pass through the floor; otherwise the share of speed kept off it.")
        .field("blend", &ParticleEffect::blend).tooltip("Additive (light: sparks, flashes) or Alpha (smoke, debris).")
        .field("maxParticles", &ParticleEffect::maxParticles).atLeast(1).tooltip("Alive at once; the oldest make room.");
    reflect<ParticleEmitter>("ParticleEmitter")
        .base<Component>()
        .field("effect", &ParticleEmitter::effect).tooltip("The effect it runs at its rate, backwards along the forward axis.");
    reflect<BlobShadow>("BlobShadow")
        .base<Component>()
        .field("radius", &BlobShadow::radius).atLeast(0).unit("world units").tooltip("Radius on the floor right under it.")
        .field("opacity", &BlobShadow::opacity).atLeast(0).tooltip("Darkness at the middle, 0 to 1.")
        .field("height", &BlobShadow::height).atLeast(0).unit("world units")
        .tooltip("Height above the floor where the shadow has faded out.");
    Subsystems::add("particles", 900, [] { return std::make_unique<ParticleSubsystem>(); });
}

}  // namespace engine

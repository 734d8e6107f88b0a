#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class Engine;

// An engine facility that joins the frame loop (physics, animation, input, UI, tweens, audio,
// haptics, SDKs). The loop calls every registered subsystem at the same few points, in the order
// of their `order` value, so the loop itself never grows with each facility.
//
// One frame:  beginFrame -> [component fixed steps, then fixedStep] per physics step ->
//             component updates -> update -> routines, delayed calls -> lateUpdate ->
//             end-of-frame work (destroys, scene loads) -> endOfFrame
class Subsystem {
public:
    virtual ~Subsystem() = default;
    // Stable name: the key of its part of the dump, and how `Engine::subsystem` finds it.
    virtual std::string name() const = 0;

    // The engine exists, no scene is loaded yet.
    virtual void boot(Engine&) {}
    // Before anything else in the frame: input arrives here.
    virtual void beginFrame(Engine&) {}
    // Once per physics step, after the components' physics-step hooks; `dt` is the fixed step.
    virtual void fixedStep(Engine&, double /*dt*/) {}
    // After the components' frame updates.
    virtual void update(Engine&) {}
    // After routines and delayed calls, before the end-of-frame work.
    virtual void lateUpdate(Engine&) {}
    // After deferred destroys and scene loads: what the frame leaves is final.
    virtual void endOfFrame(Engine&) {}
    // The engine goes away; every scene is already unloaded.
    virtual void shutdown(Engine&) {}
    // Its part of the run's dump; null leaves it out.
    virtual nlohmann::json dump() const { return nullptr; }
};

// Where modules put their subsystems at registration time; every new Engine makes one of each.
class Subsystems {
public:
    using Factory = std::function<std::unique_ptr<Subsystem>()>;
    // Lower `order` runs first at every point of the frame. Registering a name again replaces it.
    static void add(std::string name, int order, Factory make);
    struct Entry {
        std::string name;
        int order;
        Factory make;
    };
    static const std::vector<Entry>& registered();
    static void clear();
};

}  // namespace engine

#include "engine/runtime/Startup.h"

#include <vector>

namespace engine {
namespace {
struct Hook {
    StartupStage stage;
    std::string name;
    std::function<void()> fn;
};
std::vector<Hook>& hooks() {
    static std::vector<Hook> h;
    return h;
}
}  // namespace

void Startup::add(StartupStage stage, std::string name, std::function<void()> hook) {
    // Registering a module twice (tests do) must not run its hooks twice.
    for (auto& h : hooks())
        if (h.stage == stage && h.name == name) {
            h.fn = std::move(hook);
            return;
        }
    hooks().push_back({stage, std::move(name), std::move(hook)});
}

void Startup::run(StartupStage stage) {
    auto copy = hooks();
    for (auto& h : copy)
        if (h.stage == stage) h.fn();
}

void Startup::clear() { hooks().clear(); }

}  // namespace engine

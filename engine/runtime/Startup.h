#pragma once
#include <functional>
#include <string>

namespace engine {

// Start-up hooks that game code binds at registration time.
enum class StartupStage {
    Earliest,          // before the first scene exists
    BeforeFirstScene,  // just before the first scene loads
    Shutdown,          // when the engine goes away: class-level state of the run is dropped here
};

class Startup {
public:
    static void add(StartupStage stage, std::string name, std::function<void()> hook);
    static void run(StartupStage stage);
    static void clear();
};

}  // namespace engine

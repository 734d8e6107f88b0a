// What the page may call on the running game: the same dump JSON as --dump, and the quit hook.
#include <emscripten.h>

#include <string>

#include "engine/platform/web/WebHooks.h"
#include "engine/runtime/Dump.h"
#include "engine/runtime/Engine.h"

namespace engine::web {

namespace {
std::function<void()>& quitHook() {
    static std::function<void()> hook;
    return hook;
}
}  // namespace

void setQuitHook(std::function<void()> hook) { quitHook() = std::move(hook); }

}  // namespace engine::web

extern "C" {

// The dump as text, valid until the next call; "" while no game runs.
EMSCRIPTEN_KEEPALIVE const char* satchel_dump() {
    static std::string text;
    text = engine::Engine::exists() ? engine::dumpRun(engine::Engine::current()).dump() : std::string();
    return text.c_str();
}

// Ends the run as closing the window does on the desktop: the dump file, the closing line.
EMSCRIPTEN_KEEPALIVE void satchel_quit() {
    auto hook = std::move(engine::web::quitHook());
    engine::web::quitHook() = nullptr;
    if (hook) hook();
}
}

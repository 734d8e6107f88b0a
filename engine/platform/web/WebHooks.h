#pragma once
#include <functional>

namespace engine::web {

// What satchel_quit() (the page's Module._satchel_quit) runs once: the application's end of run.
void setQuitHook(std::function<void()> hook);

}  // namespace engine::web

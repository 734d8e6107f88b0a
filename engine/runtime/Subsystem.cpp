/*
 * Keeps one process-wide table of subsystem factories, sorted by order.
 */
#include "engine/runtime/Subsystem.h"

#include <algorithm>

namespace engine {
namespace {
std::vector<Subsystems::Entry>& table() {
    static std::vector<Subsystems::Entry> entries;
    return entries;
}
}  // namespace

void Subsystems::add(std::string name, int order, Factory make) {
    auto& t = table();
    std::erase_if(t, [&](const Entry& e) { return e.name == name; });
    t.push_back({std::move(name), order, std::move(make)});
    // Stable, so entries of equal order stay in registration order; a replaced name was erased
    // above and rejoins behind its equals.
    std::stable_sort(t.begin(), t.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
}

const std::vector<Subsystems::Entry>& Subsystems::registered() { return table(); }

void Subsystems::clear() { table().clear(); }

}  // namespace engine

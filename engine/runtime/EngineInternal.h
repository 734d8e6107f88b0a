#pragma once
#include <algorithm>
#include <iterator>
#include <vector>

// What the engine's frame, lifetime and timer files share and nothing outside them needs.
namespace engine::detail {

// Game time accumulates frame by frame; forgive the rounding.
inline constexpr double kTimeEpsilon = 1e-9;

// Moves out the entries whose time has come, keeping the order of both the taken and the rest.
template <class Entry>
std::vector<Entry> takeDue(std::vector<Entry>& pending, double now) {
    auto firstDue = std::stable_partition(pending.begin(), pending.end(),
                                          [now](const Entry& e) { return now + kTimeEpsilon < e.due; });
    std::vector<Entry> due(std::make_move_iterator(firstDue), std::make_move_iterator(pending.end()));
    pending.erase(firstDue, pending.end());
    return due;
}

}  // namespace engine::detail

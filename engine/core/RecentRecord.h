#pragma once
#include <cstddef>
#include <vector>

namespace engine {

// A record kept for the dump and tests (log lines, SDK calls, haptic plays) that holds its most
// recent entries only, so that a game left running for hours does not grow with every level: once
// it reaches twice its `keep`, the oldest `keep` entries go at once and are counted as dropped.
template <class T>
class RecentRecord {
public:
    explicit RecentRecord(std::size_t keep) : keep_(keep) {}

    void push(T entry) {
        if (items_.size() + 1 >= 2 * keep_) {
            items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(keep_));
            dropped_ += keep_;
        }
        items_.push_back(std::move(entry));
    }
    const std::vector<T>& items() const { return items_; }
    // Entries let go of since the start (or the last clear).
    std::size_t dropped() const { return dropped_; }
    void clear() {
        items_.clear();
        dropped_ = 0;
    }

private:
    std::size_t keep_;
    std::vector<T> items_;
    std::size_t dropped_ = 0;
};

}  // namespace engine

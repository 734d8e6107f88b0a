#pragma once
#include <cstdint>
#include <vector>

namespace engine::gpu {

// Slots reused after release, each with a generation bumped on release, so that a handle kept too
// long finds a different generation and reads as missing. Handle ids: low 20 bits the slot + 1,
// the rest the generation.
template <class T>
class HandlePool {
public:
    std::uint32_t add(T value) {
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<std::uint32_t>(slots_.size());
            slots_.push_back({});
        }
        Slot& s = slots_[index];
        s.value = std::move(value);
        s.alive = true;
        return ((s.generation & 0xFFFu) << 20) | (index + 1);
    }
    T* get(std::uint32_t id) {
        if (id == 0) return nullptr;
        const std::uint32_t index = (id & 0xFFFFFu) - 1;
        if (index >= slots_.size()) return nullptr;
        Slot& s = slots_[index];
        if (!s.alive || (s.generation & 0xFFFu) != (id >> 20)) return nullptr;
        return &s.value;
    }
    bool remove(std::uint32_t id) {
        if (!get(id)) return false;
        const std::uint32_t index = (id & 0xFFFFFu) - 1;
        slots_[index].alive = false;
        ++slots_[index].generation;
        slots_[index].value = T{};
        free_.push_back(index);
        return true;
    }
    template <class F>
    void each(F&& f) {
        for (auto& s : slots_)
            if (s.alive) f(s.value);
    }

private:
    struct Slot {
        T value{};
        std::uint32_t generation = 0;
        bool alive = false;
    };
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
};

}  // namespace engine::gpu

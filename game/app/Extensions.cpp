#include "game/app/Extensions.h"

#include <cstdint>
#include <random>

namespace game {

engine::RandomGenerator detail::freshlySeededGenerator() {
    std::random_device device;
    const std::uint64_t high = device(), low = device();
    return engine::RandomGenerator((high << 32) | low);
}

}  // namespace game

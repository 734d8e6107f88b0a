#pragma once
#include <cstddef>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Random.h"

namespace game {

namespace detail {
// A generator of its own for each shuffle, seeded afresh from the engine's seed stream
// (engine::Random::nextSeed): a shuffle comes out different on every call, a seeded headless run
// repeats its shuffles, and drawing from the shared generator instead would shift every later
// seeded draw of the run.
engine::RandomGenerator freshlySeededGenerator();
}  // namespace detail

// Array helpers that never change their input. A missing array (nullptr) counts as empty, since
// saved data and optional config lists routinely arrive without one.
// The item parameter is not used for deduction, so Append(names, "x") works for a vector of strings.
struct AppArrayExtensions {
    template <typename T>
    static std::vector<T> Append(const std::vector<T>* array, const std::type_identity_t<T>& item,
                                 bool onStart = false) {
        return AppendMany(array, item, 1, onStart);
    }
    template <typename T>
    static std::vector<T> Append(const std::vector<T>& array, const std::type_identity_t<T>& item,
                                 bool onStart = false) {
        return AppendMany(&array, item, 1, onStart);
    }

    template <typename T>
    static std::vector<T> AppendMany(const std::vector<T>* array, const std::type_identity_t<T>& item, int qtd,
                                     bool onStart = false) {
        if (qtd < 0) throw std::out_of_range("AppendMany: negative count " + std::to_string(qtd));
        const std::size_t count = static_cast<std::size_t>(qtd);
        std::vector<T> out;
        out.reserve((array ? array->size() : 0) + count);
        if (onStart) out.insert(out.end(), count, item);
        if (array) out.insert(out.end(), array->begin(), array->end());
        if (!onStart) out.insert(out.end(), count, item);
        return out;
    }
    template <typename T>
    static std::vector<T> AppendMany(const std::vector<T>& array, const std::type_identity_t<T>& item, int qtd,
                                     bool onStart = false) {
        return AppendMany(&array, item, qtd, onStart);
    }

    // A missing array gives {item} whatever the index: there is no size to check it against.
    template <typename T>
    static std::vector<T> Insert(const std::vector<T>* array, const std::type_identity_t<T>& item, int index) {
        if (!array) return {item};
        if (index < 0 || static_cast<std::size_t>(index) > array->size())
            throw std::out_of_range("Insert: index " + std::to_string(index) + " outside 0.." +
                                    std::to_string(array->size()));
        std::vector<T> out;
        out.reserve(array->size() + 1);
        out.insert(out.end(), array->begin(), array->begin() + index);
        out.push_back(item);
        out.insert(out.end(), array->begin() + index, array->end());
        return out;
    }
    template <typename T>
    static std::vector<T> Insert(const std::vector<T>& array, const std::type_identity_t<T>& item, int index) {
        return Insert(&array, item, index);
    }

    // Fisher–Yates in place; k may equal n, so the identity is one of the equally likely outcomes.
    template <typename T>
    static void Shuffle(std::vector<T>& list) {
        if (list.size() < 2) return;
        engine::RandomGenerator rng = detail::freshlySeededGenerator();
        std::size_t n = list.size();
        while (n > 1) {
            const auto k = static_cast<std::size_t>(rng.range(0, static_cast<int>(n)));
            n -= 1;
            using std::swap;
            swap(list[k], list[n]);
        }
    }
};

struct AppIntExtensions {
    // A leading "0" for anything up to 9, negatives included ("0-5"): texts already stored by the
    // game were written that way, and they have to keep matching.
    static std::string IntToTwoDigits(int number);
    // From the shared generator, so a seeded run repeats. [0, number); number <= 0 gives 0.
    static int Random(int number);
    // [0, number], both ends included.
    static float Random(float number);
};

struct AppStringExtensions {
    // "RRGGBB" or "RRGGBBAA", upper or lower case, with any "0x" and "#" removed first. Alpha is read
    // only when exactly eight digits remain; otherwise it is opaque and anything past the sixth is
    // ignored. Throws engine::Error naming the text rather than guessing a colour.
    static engine::Color HexToColor(std::string hex);
};

struct AppVectorExtensions {
    static engine::Vec3 WithX(engine::Vec3 v, float value);
    static engine::Vec3 WithY(engine::Vec3 v, float value);
    static engine::Vec3 WithZ(engine::Vec3 v, float value);
};

}  // namespace game

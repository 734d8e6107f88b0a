// Stores one integer in a preference store, as the game would: the benchmarks use it to start the
// game on a chosen level (User_Level).
//
// usage: bench-set-pref STORE_FILE KEY INTEGER
#include <cstdio>
#include <string>

#include "engine/core/Error.h"
#include "engine/prefs/PrefStore.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s STORE_FILE KEY INTEGER\n", argv[0]);
        return 2;
    }
    try {
        engine::PrefStore::open(argv[1])->setInt(argv[2], std::stoi(argv[3]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

// Stands in for a second game process in the preference store tests.
//   prefs_writer loop PATH       writes until killed, one line on stdout after each write returns
//   prefs_writer bump PATH KEY   prints the integer at KEY, then stores it plus one
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/Error.h"
#include "engine/prefs/PrefStore.h"

namespace {

// The line goes out only once the write has returned, so whatever the parent has read is
// something the store promised to keep.
void report(const std::string& key, int value) {
    std::printf("%s %d\n", key.c_str(), value);
    std::fflush(stdout);
}

int loop(engine::PrefStore& store) {
    // Bounded so that a parent that never kills it does not leave it running for ever.
    for (int i = 0; i < 1'000'000; ++i) {
        std::string key = "k" + std::to_string(i);
        store.setInt(key, i);
        report(key, i);
        // One entry rewritten again and again, as settings are.
        store.setString("last", std::to_string(i));
        report("last", i);
    }
    return 0;
}

int bump(engine::PrefStore& store, const std::string& key) {
    int value = store.getInt(key, 0);
    report(key, value);
    store.setInt(key, value + 1);
    store.setString("bumped-by", "prefs_writer");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 3 && std::strcmp(argv[1], "loop") == 0) return loop(*engine::PrefStore::open(argv[2]));
        if (argc == 4 && std::strcmp(argv[1], "bump") == 0) return bump(*engine::PrefStore::open(argv[2]), argv[3]);
    } catch (const engine::Error& e) {
        std::fprintf(stderr, "prefs_writer: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: prefs_writer loop PATH | prefs_writer bump PATH KEY\n");
    return 2;
}

// The preference store opening a damaged file. An input that is an SQLite file of its own is used
// as it stands; any other input damages a real store: each three bytes overwrite one byte (two
// bytes of offset, one of value), and an offset just past the end cuts the file short. Refusing the
// file with an error naming it is the expected answer; reading and writing a file that opened must
// either work or throw the same way.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "fuzz/Scratch.h"

namespace fs = std::filesystem;

namespace {

fs::path dir;
std::string healthy;  // the bytes of a store with a few entries

void removeStore(const fs::path& p) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(p.string() + suffix);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::setEcho(false);
    dir = fuzz::scratchFolder() / ("satchel-fuzz-prefs-" + std::to_string(getpid()));
    fs::remove_all(dir);
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(dir, ec);
    });
    fs::create_directories(dir);
    const fs::path original = dir / "healthy.sqlite";
    {
        auto store = engine::PrefStore::open(original.string());
        store->setInt("User_Level", 12);
        store->setInt("Settings_WithSound", 1);
        store->setString("Ads_StartDate", "01/02/2026 03:04:05");
        store->setString("Note", std::string(300, 'x'));
        for (int i = 0; i < 40; ++i) store->setInt("k" + std::to_string(i), i);
    }
    std::ifstream in(original, std::ios::binary);
    healthy.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Log::clear();
    std::string bytes;
    if (size >= 16 && std::memcmp(data, "SQLite format 3", 16) == 0) {
        bytes.assign(reinterpret_cast<const char*>(data), size);
    } else {
        bytes = healthy;
        for (std::size_t i = 0; i + 2 < size; i += 3) {
            const std::size_t at = (data[i] | (static_cast<std::size_t>(data[i + 1]) << 8)) % (bytes.size() + 1);
            if (at == bytes.size()) bytes.resize(std::size_t{data[i + 2]} * 256 % (bytes.size() + 1));
            else bytes[at] = static_cast<char>(data[i + 2]);
        }
    }
    const fs::path file = dir / "store.sqlite";
    removeStore(file);
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    try {
        auto store = engine::PrefStore::open(file.string(), 0);
        (void)store->entries();
        (void)store->getInt("User_Level", 1);
        (void)store->getString("Ads_StartDate", "");
        (void)store->hasKey("Note");
        store->setInt("User_Level", 13);
        store->setString("Fuzz", "written");
        store->deleteKey("k3");
        (void)store->entries();
    } catch (const engine::Error&) {
    }
    return 0;
}

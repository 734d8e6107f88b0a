#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

// In memory where the system offers it: every input is written out, and the store syncs each write.
inline std::filesystem::path scratchFolder() {
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

// A copy of `content` of this process's own, removed when the process ends; inputs are written
// into it as one more file.
inline std::filesystem::path scratchContent(const std::string& target, const std::filesystem::path& content) {
    static std::filesystem::path dir;
    dir = scratchFolder() / ("satchel-fuzz-" + target + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    });
    std::filesystem::copy(content, dir, std::filesystem::copy_options::recursive);
    return dir;
}

}  // namespace fuzz

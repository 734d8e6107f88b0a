#pragma once
#include <unistd.h>

#include <filesystem>

namespace fuzz {

// In memory where the system offers it: every input is written out, and the store syncs each write.
inline std::filesystem::path scratchFolder() {
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

}  // namespace fuzz

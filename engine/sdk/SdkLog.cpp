/*
 * Stamps each entry with the engine clock, keeps it in memory and then appends it to the log file,
 * so a failed write costs the line on disk but not the entry.
 */
#include "engine/sdk/SdkLog.h"

#include <filesystem>
#include <fstream>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"

namespace engine {

std::string SdkLog::file() const {
    const std::string& dir = Application::settings().persistentDataPath;
    if (dir.empty()) return {};
    return (std::filesystem::path(dir) / fileName_).string();
}

void SdkLog::record(nlohmann::json entry) {
    // With no engine there is no clock to ask, so the entry gets time 0.
    entry["time"] = Engine::exists() ? Engine::current().clock().unscaledTime : 0.0;
    entries_.push(entry);
    const std::string path = file();
    if (path.empty()) return;
    std::error_code ec;
    // The error code keeps a failed folder creation from throwing; the stream below then reports
    // it.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << entry.dump() << "\n";
    // A lost analytics line must not stop the game; it is still in the dump.
    if (!out) Log::warning("sdk: cannot append to " + path);
}

}  // namespace engine

#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace game::loop {

// Notices when the files of a content folder change (written, added, removed) and says so once
// the folder has held still for a moment, so that an editor's save in several writes, or a file
// copied in pieces, is read when it is whole.
class ContentWatch {
public:
    explicit ContentWatch(std::string folder);
    // Looks at the folder. Returns the files that changed once nothing has changed for `settle`
    // looks in a row; nothing otherwise.
    std::optional<std::vector<std::string>> look(int settle = 2);
    const std::string& folder() const { return folder_; }

private:
    struct Stamp {
        std::filesystem::file_time_type written;
        std::uintmax_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    using Snapshot = std::map<std::string, Stamp>;
    Snapshot snapshot() const;

    std::string folder_;
    Snapshot seen_;     // as last acted on
    Snapshot latest_;   // as last looked at
    int still_ = 0;     // looks in a row with no change since latest_
};

}  // namespace game::loop

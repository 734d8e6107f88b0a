#include "apps/game/ContentWatch.h"

#include <system_error>

namespace game::loop {

namespace fs = std::filesystem;

ContentWatch::ContentWatch(std::string folder) : folder_(std::move(folder)) {
    seen_ = snapshot();
    latest_ = seen_;
}

ContentWatch::Snapshot ContentWatch::snapshot() const {
    Snapshot out;
    std::error_code ec;
    // A folder that goes while it is walked (an editor's swap file, a checkout) is looked at again
    // next time; a walk never throws.
    for (fs::recursive_directory_iterator it(folder_, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc) || fileEc) continue;
        const std::string name = it->path().filename().string();
        // Editors' scratch files come and go around a save; they are not content.
        if (name.empty() || name.front() == '.' || name.back() == '~' || name.ends_with(".swp") || name.ends_with(".tmp"))
            continue;
        Stamp s{it->last_write_time(fileEc), it->file_size(fileEc)};
        if (fileEc) continue;
        out.emplace(fs::relative(it->path(), folder_, fileEc).generic_string(), s);
    }
    return out;
}

std::optional<std::vector<std::string>> ContentWatch::look(int settle) {
    Snapshot now = snapshot();
    if (now != latest_) {
        latest_ = std::move(now);
        still_ = 0;
        return std::nullopt;
    }
    if (latest_ == seen_ || ++still_ < settle) return std::nullopt;
    std::vector<std::string> changed;
    for (const auto& [file, stamp] : latest_) {
        auto before = seen_.find(file);
        if (before == seen_.end() || !(before->second == stamp)) changed.push_back(file);
    }
    for (const auto& [file, stamp] : seen_)
        if (!latest_.count(file)) changed.push_back(file);
    seen_ = latest_;
    still_ = 0;
    return changed;
}

}  // namespace game::loop

#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

// What an SDK layer received, kept for the dump and written as one JSON line per call to
// <data folder>/<file> when the application has a data folder. Nothing leaves the machine.
class SdkLog {
public:
    explicit SdkLog(std::string fileName) : fileName_(std::move(fileName)) {}
    void record(nlohmann::json entry);
    const std::vector<nlohmann::json>& entries() const { return entries_; }
    // Where lines go, or empty when there is no data folder.
    std::string file() const;

private:
    std::string fileName_;
    std::vector<nlohmann::json> entries_;
};

}  // namespace engine

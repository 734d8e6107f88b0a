#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/RecentRecord.h"

namespace engine {

// What an SDK layer received, the recent calls kept for the dump and written as one JSON line per call to
// <data folder>/<file> when the application has a data folder. Nothing leaves the machine.
class SdkLog {
public:
    explicit SdkLog(std::string fileName) : fileName_(std::move(fileName)) {}
    void record(nlohmann::json entry);
    const std::vector<nlohmann::json>& entries() const { return entries_.items(); }
    std::size_t dropped() const { return entries_.dropped(); }
    // Where lines go, or empty when there is no data folder.
    std::string file() const;

private:
    std::string fileName_;
    RecentRecord<nlohmann::json> entries_{256};
};

}  // namespace engine

#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "engine/object/Object.h"

namespace engine {

// A data asset: one JSON file under the content folder, loaded once per run and shared.
class Asset : public Object {
public:
    // Path under the content folder without the extension: "Events/OnAim".
    const std::string& path() const { return path_; }
    // Runs once its stored fields have been read.
    virtual void onLoaded() {}
    // What the headless dump shows of this asset; null shows nothing.
    virtual nlohmann::json dumpState() const { return nullptr; }

private:
    friend class AssetDatabase;
    std::string path_;
};

}  // namespace engine

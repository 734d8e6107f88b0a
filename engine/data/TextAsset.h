#pragma once
#include <string>

#include "engine/data/Asset.h"

namespace engine {

// Any file of the content folder that is not JSON, read as it is: translations, notes, tables.
// It is referred to by its path with its extension, {"asset": "Localization/English.xml"}, and
// its path() keeps the extension.
class TextAsset : public Asset {
public:
    const std::string& text() const { return text_; }

private:
    friend class AssetDatabase;
    std::string text_;
};

}  // namespace engine

#pragma once
#include "engine/audio/ClipField.h"
#include "engine/data/Asset.h"

namespace game {

// One sound as the game plays it: the data, its volume and whether it repeats.
class AudioClipScriptable : public engine::Asset {
public:
    engine::AudioClipPtr clip;
    float volume = 1;  // 0 silent to 1 full
    bool loop = false;
};

}  // namespace game

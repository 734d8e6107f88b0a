#pragma once
#include <string>
#include <vector>

#include "engine/data/Asset.h"
#include "engine/haptics/Haptics.h"
#include "game/loader/Loadable.h"

namespace game {

// The haptics service: one operation per game moment, each a recorded clip where the device can
// play clips and a built-in preset otherwise, all silenced by the player's vibration setting.
class PlayVibration : public engine::Asset, public ILoadable {
public:
    // Set in the editor: the clips the operations may play, found by name.
    std::vector<engine::Ref<engine::HapticClip>> hapticClips;

    int priority() const override { return 2; }
    void Load() override {}

    void Tap();
    void PickItem();
    void PickItem2();
    void PickItem3();
    void BoostOfSpeed();
    void TouchTheGround();
    void Shot();
    void SomethingWrong();

private:
    void _vibrate(const std::string& ios, const std::string& androidH, engine::HapticPreset android);
    engine::HapticClip* _getHapticClip(const std::string& name) const;
};

}  // namespace game

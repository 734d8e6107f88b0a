#pragma once
#include "engine/object/Component.h"

namespace game {

// Starts the social-network SDK when created and reports an app activation once it has
// initialised and again on every return to the foreground.
class Analytics : public engine::Component {
public:
    static constexpr int kIPhoneFrameRate = 60;
    void FBInitCallback();

protected:
    void onCreated() override;

private:
    void OnApplicationPause(bool pauseStatus);
};

}  // namespace game

/*
 * Describes the game's sound, haptics, advert and analytics types to the engine's reflection, so
 * that their fields and methods have registered names. Each type gets one chain: its name, its
 * base, then its fields and methods, where calls such as tooltip, min and box qualify the field
 * just before them. The strings are separate from the C++ identifiers, so renaming a member in
 * code leaves its registered name as it was.
 */
#include "game/feedback/FeedbackModule.h"

#include "engine/data/Reflection.h"
#include "game/feedback/AudioClipScriptable.h"
#include "game/feedback/PlayAudio.h"
#include "game/feedback/PlayVibration.h"
#include "game/services/Analytics.h"
#include "game/services/AppAdsSdk.h"
#include "game/services/AppAnalyticsSdk.h"

namespace game {

using engine::reflect;

// A member left out of its chain still compiles and works from C++, but gets no registered name
// here.
void registerFeedbackTypes() {
    // min bounds volume from below only; the upper end is stated in the tooltip, and
    // PlaySoundWithReturn passes the value to the source unchanged.
    reflect<AudioClipScriptable>("AudioClipScriptable")
        .base<engine::Asset>()
        .field("clip", &AudioClipScriptable::clip)
        .tooltip("WAV file under the content folder, like \"Sounds/Shot.wav\".")
        .field("volume", &AudioClipScriptable::volume).min(0)
        .tooltip("Playback volume handed to the audio source, 0 silent to 1 full.")
        .field("loop", &AudioClipScriptable::loop)
        .tooltip("Repeat the clip until the returned source is stopped.");
    // PlaySoundWithReturn is not registered, so code that needs the source in order to stop a
    // looping sound calls it from C++; PlaySound is the variant offered by name.
    reflect<PlayAudio>("PlayAudio")
        .base<engine::Asset>()
        .field("music", &PlayAudio::music).tooltip("Looped under everything for the whole run; none when empty.")
        .method("PlaySound", &PlayAudio::PlaySound)
        .method("StopSound", &PlayAudio::StopSound);
    // The operations take no arguments: which clip or preset to play is settled inside each one,
    // and the helpers _vibrate and _getHapticClip stay unregistered.
    reflect<PlayVibration>("PlayVibration")
        .base<engine::Asset>()
        .field("hapticClips", &PlayVibration::hapticClips)
        .tooltip("Clips the operations may play, found by name; the first of a name wins.")
        .method("Tap", &PlayVibration::Tap)
        .method("PickItem", &PlayVibration::PickItem)
        .method("PickItem2", &PlayVibration::PickItem2)
        .method("PickItem3", &PlayVibration::PickItem3)
        .method("BoostOfSpeed", &PlayVibration::BoostOfSpeed)
        .method("TouchTheGround", &PlayVibration::TouchTheGround)
        .method("Shot", &PlayVibration::Shot)
        .method("SomethingWrong", &PlayVibration::SomethingWrong);

    // ResponseSuccess and ResponseFailed are registered as fields, data held by the asset, while
    // OnRewardSuccess and OnRewardFailed are methods to call.
    reflect<AppAdsSdk>("AppAdsSdk")
        .base<engine::Asset>()
        .field("ResponseSuccess", &AppAdsSdk::ResponseSuccess).tooltip("Called when a rewarded advert reports success.")
        .field("ResponseFailed", &AppAdsSdk::ResponseFailed).tooltip("Called when a rewarded advert reports failure.")
        .method("ShowInterstitial", &AppAdsSdk::ShowInterstitial)
        .method("ShowReward", &AppAdsSdk::ShowReward)
        .method("ShowBanner", &AppAdsSdk::ShowBanner)
        .method("LoadBanner", &AppAdsSdk::LoadBanner)
        .method("HideBanner", &AppAdsSdk::HideBanner)
        .method("OnRewardSuccess", &AppAdsSdk::OnRewardSuccess)
        .method("OnRewardFailed", &AppAdsSdk::OnRewardFailed)
        .method("Test", &AppAdsSdk::Test);
    // box applies to a single field, so each one repeats its group: three under Publisher, two
    // under Analytics.
    reflect<AppAnalyticsSdk>("AppAnalyticsSdk")
        .base<engine::Asset>()
        .field("Wobblecourt", &AppAnalyticsSdk::Wobblecourt).box("Publisher").tooltip("The web game portal publishes.")
        .field("Perivane", &AppAnalyticsSdk::Perivane).box("Publisher")
        .field("Tullowind", &AppAnalyticsSdk::Tullowind).box("Publisher")
        .field("gameAnalytics", &AppAnalyticsSdk::gameAnalytics).box("Analytics")
        .field("Firebase", &AppAnalyticsSdk::Firebase).box("Analytics")
        .method("MainMenuLoaded", &AppAnalyticsSdk::MainMenuLoaded)
        .method("GameplayStarted", &AppAnalyticsSdk::GameplayStarted)
        .method("LevelStarted", &AppAnalyticsSdk::LevelStarted)
        .method("LevelFailed", &AppAnalyticsSdk::LevelFailed)
        .method("LevelCompleted", &AppAnalyticsSdk::LevelCompleted)
        .method("PauseGameplay", &AppAnalyticsSdk::PauseGameplay)
        .method("Happytime", &AppAnalyticsSdk::Happytime)
        .method("TrackDesignerEvent", &AppAnalyticsSdk::TrackDesignerEvent)
        .method("SuggestedRewardedAd", &AppAnalyticsSdk::SuggestedRewardedAd)
        .method("SuggestedRewardedAdTriggered", &AppAnalyticsSdk::SuggestedRewardedAdTriggered)
        .method("InviteLink", &AppAnalyticsSdk::InviteLink)
        .method("ParseInviteLink", &AppAnalyticsSdk::ParseInviteLink);
    // A component rather than an asset, registered with its base alone: no field or method is
    // named.
    reflect<Analytics>("Analytics").base<engine::Component>();
}

}  // namespace game

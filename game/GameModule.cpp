/*
 * Tells the engine about the game: which assets, components and enums exist, under which names,
 * and which of their members can be reached by name. Each helper describes one group of types
 * through a chained reflect call, with labels, limits and visibility conditions attached to the
 * fields. registerGameModule runs these helpers after the engine's own registration, then hooks
 * the game's setup and teardown into the engine's start-up stages. It also adds a "raise" command
 * to input timelines, whose callbacks look up the running engine only when they are called.
 */
#include "game/GameModule.h"

#include "engine/EngineModule.h"
#include "engine/core/Error.h"
#include "engine/input/InputTimeline.h"
#include "engine/runtime/Engine.h"
#include "engine/data/Reflection.h"
#include "engine/runtime/Startup.h"
#include "game/app/AppConfig.h"
#include "game/app/AppData.h"
#include "game/events/CallGameEvent.h"
#include "game/events/GameEvent.h"
#include "game/events/GameEventListener.h"
#include "game/events/GameEventWith.h"
#include "game/events/ObservableColliders.h"
#include "game/gameplay/Enemies.h"
#include "game/gameplay/Props.h"
#include "game/gameplay/Shooting.h"
#include "game/events/VariableEventListeners.h"
#include "game/economy/EconomyWidgets.h"
#include "game/feedback/FeedbackModule.h"
#include "game/loader/Storage.h"
#include "game/localization/LocalizationTypes.h"
#include "game/levels/LevelManager.h"
#include "game/gameplay/InputReader.h"
#include "game/gameplay/Life.h"
#include "game/gameplay/Visualization.h"
#include "game/ui/ScreenTypes.h"
#include "game/ui/UiLayoutTypes.h"

namespace game {

using engine::reflect;

namespace {

void registerLoaderTypes() {
    // One list holds services of different classes, so code that wants a particular one walks it
    // and tests each entry with dynamic_cast.
    reflect<Storage>("Storage")
        .base<engine::Asset>()
        .field("_assets", &Storage::_assets)
        .tooltip("The service assets to load; each must be a loadable service.");
}

void registerAppTypes() {
    // The levels are separate bits, so they can be combined: Warning with Error is 2 + 4 = 6. A
    // new level needs the next free bit, 8, not the next number.
    engine::reflectEnum<LogType>("LogType", {{"None", 0}, {"Info", 1}, {"Warning", 2}, {"Error", 4}}, true);
    // A modifier such as box, min or showIf applies to the field named just before it, so a new
    // field goes in after the last modifier of the one above. showIf refers to "OverrideLevel" by
    // its registered text; renaming that field means changing both strings, and the compiler will
    // not notice a mismatch.
    reflect<AppConfig>("AppConfig")
        .base<engine::Asset>()
        .field("creativeMode", &AppConfig::creativeMode).box("Game")
        .tooltip("Quality level index 5 and a target of 3000 frames per second.")
        .field("deleteAllData", &AppConfig::deleteAllData).box("Game")
        .tooltip("Wipe every stored value at every start.")
        .field("OverrideLevel", &AppConfig::OverrideLevel).box("Game")
        .tooltip("Make the player's level read as the debug level.")
        .field("DebugLevel", &AppConfig::DebugLevel).box("Game").label("Level").showIf("OverrideLevel").min(1)
        .tooltip("The level played while the override is on.")
        .field("facebookAppId", &AppConfig::facebookAppId).box("Facebook")
        .tooltip("The application's id at the social-network SDK.")
        .field("screenOrientation", &AppConfig::screenOrientation).box("Device")
        .tooltip("Orientation applied at start.")
        .field("targetFrameRate", &AppConfig::targetFrameRate).box("Device").min(10).unit("frames per second")
        .tooltip("Frames per second asked for outside creative mode.")
        .field("logType", &AppConfig::logType).box("Others")
        .tooltip("Log levels the logger lets through.");
    reflect<AppData>("AppData")
        .base<engine::Asset>()
        .method("IncreaseLevel", &AppData::IncreaseLevel)
        .method("LevelWon", &AppData::LevelWon)
        .method("NextLevel", &AppData::NextLevel);
}

void registerEventTypes() {
    reflect<GameEvent>("GameEvent")
        .base<engine::Asset>()
        .field("CallOnSceneLoad", &GameEvent::CallOnSceneLoad)
        .tooltip("Raise this event after every scene load.")
        .field("Response", &GameEvent::Response)
        .tooltip("Invoked first on every raise, before the listeners.")
        .method("Raise", &GameEvent::Raise)
        .method("RaiseWithDelay", &GameEvent::RaiseWithDelay);

    using WithObject = GameEventWith<engine::SceneObject*>;
    // The member pointers come from the template, while the registered type is the concrete class.
    reflect<GameEventWithSceneObject>("GameEventWithSceneObject")
        .base<engine::Asset>()
        .field("CallOnSceneLoad", &WithObject::CallOnSceneLoad)
        .field("Response", &WithObject::Response)
        .tooltip("Invoked first on every raise, with the raised object.")
        .method("Raise", &WithObject::Raise);

    reflect<GameEventListener>("GameEventListener")
        .base<engine::Component>()
        .field("Event", &GameEventListener::Event).tooltip("Event to register with.")
        .field("Response", &GameEventListener::Response).tooltip("Response to invoke when Event is raised.")
        .field("WithDelayedResponse", &GameEventListener::WithDelayedResponse)
        .field("millisecondsDelay", &GameEventListener::millisecondsDelay).spacer().showIf("WithDelayedResponse")
        .unit("milliseconds of game time")
        .field("DelayedResponsee", &GameEventListener::DelayedResponsee).spacer().showIf("WithDelayedResponse")
        .method("OnEventRaised", &GameEventListener::OnEventRaised);

    using ListenerWithObject = GameEventListenerWith<engine::SceneObject*>;
    reflect<GameEventListenerWithSceneObject>("GameEventListenerWithSceneObject")
        .base<engine::Component>()
        .field("Event", &ListenerWithObject::Event).tooltip("Event to register with.")
        .field("Response", &ListenerWithObject::Response).tooltip("Response to invoke when Event is raised.")
        .field("WithDelayedResponse", &ListenerWithObject::WithDelayedResponse)
        .field("millisecondsDelay", &ListenerWithObject::millisecondsDelay).spacer().showIf("WithDelayedResponse")
        .unit("milliseconds of game time")
        .field("DelayedResponsee", &ListenerWithObject::DelayedResponsee).spacer().showIf("WithDelayedResponse");

    // The numbers are written by hand and must match the enumerators of CallGameEvent::CallOn.
    // Unlike the log levels these are alternatives, not bits: 3 is Enabled, not FirstFrame with
    // Destroyed.
    engine::reflectEnum<CallGameEvent::CallOn>(
        "CallGameEvent.CallOn", {{"Created", 0}, {"FirstFrame", 1}, {"Destroyed", 2}, {"Enabled", 3}, {"Call", 4}});
    // The cast selects the form of Call that takes no arguments, which keeps the choice clear if
    // there are other overloads.
    reflect<CallGameEvent>("CallGameEvent")
        .base<engine::Component>()
        .field("callOn", &CallGameEvent::callOn).tooltip("When the list is invoked.")
        .field("gameEvent", &CallGameEvent::gameEvent).tooltip("Invoked at that moment.")
        .method("Call", static_cast<void (CallGameEvent::*)()>(&CallGameEvent::Call));
    reflect<ReloadScene>("ReloadScene").base<engine::Asset>().method("Raise", &ReloadScene::Raise);
}

// A scripted input timeline may raise an event asset by path, as a button wired to it would.
void registerTimelineCommands() {
    // The first callback checks an entry and reports faults against its place in the timeline; the
    // second raises the event and relies on that check having passed.
    engine::InputTimeline::addCommand(
        "raise", {[](const nlohmann::json& entry, const std::string& place) {
                      // The entry is const, so indexing cannot add a key: "raise" must already be
                      // present.
                      const auto& path = entry["raise"];
                      // Refusing a value such as 5 here keeps the later get calls from throwing
                      // the JSON library's own exception, which a handler for engine::Error would
                      // not catch.
                      if (!path.is_string()) throw engine::Error(place, "", "\"raise\" names an event asset, like \"Events/OnAim\"");
                      engine::Asset* a = nullptr;
                      try {
                          a = engine::Engine::current().assets().load(path.get<std::string>());
                      } catch (const engine::Error& e) {
                          // The load error is about the asset; wrapping it puts the blame on the
                          // timeline entry that named it and keeps the original text at the end.
                          throw engine::Error(place, "", "cannot raise \"" + path.get<std::string>() + "\": " + e.what());
                      }
                      // A path may load without error and still be another kind of asset, which
                      // only the run-time type shows.
                      if (!dynamic_cast<GameEvent*>(a))
                          throw engine::Error(place, "", "\"" + path.get<std::string>() + "\" is a " + a->typeName() +
                                                              ", not a GameEvent");
                  },
                  [](const nlohmann::json& entry) {
                      // The check hands nothing over, so the event is looked up by its path again.
                      engine::Engine::current().assets().load<GameEvent>(entry["raise"].get<std::string>())->Raise();
                  }});
}

}  // namespace

// Call this before constructing an Engine. Engine types come first because the game's types name
// engine::Asset and engine::Component as their bases.
void registerGameModule() {
    engine::registerEngineTypes();
    registerLoaderTypes();
    registerAppTypes();
    registerEventTypes();
    registerVariableListenerTypes();
    registerTimelineCommands();
    registerLocalizationTypes();
    registerLevelTypes();
    registerLifeTypes();
    registerVisualizationTypes();
    registerInputReaderTypes();
    registerScreenTypes();
    registerFeedbackTypes();
    registerObserverTypes();
    registerShootingTypes();
    registerEnemyTypes();
    registerPropTypes();
    registerUiLayoutTypes();
    registerEconomyTypes();

    engine::Startup::add(engine::StartupStage::Earliest, "Storage.Setup", &Storage::Setup);
    engine::Startup::add(engine::StartupStage::BeforeFirstScene, "AppData.Initialize", &AppData::Initialize);
    // This state is reached through static functions and so outlives an engine; clearing it lets
    // one process run several engines in turn. Teardown goes in the reverse order of setup.
    engine::Startup::add(engine::StartupStage::Shutdown, "game.reset", [] {
        AppData::Reset();
        Storage::Reset();
    });
}

}  // namespace game

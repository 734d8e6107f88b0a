#pragma once
#include "engine/core/Math.h"
#include "engine/core/Signal.h"
#include "engine/data/Asset.h"

namespace game {

// The vocabulary of player input as events. This game raises none of them and nothing listens:
// the asset exists so that input set-ups made for it load and can be wired later. Each event is
// a Signal: raising one with nobody listening needs no check.
class InputReader : public engine::Asset {
public:
    engine::Signal<> JumpEvent;
    engine::Signal<> JumpCanceledEvent;
    engine::Signal<> AttackEvent;
    engine::Signal<> AttackCanceledEvent;
    engine::Signal<> InteractEvent;
    engine::Signal<> InventoryActionButtonEvent;
    engine::Signal<engine::Vec2> MoveEvent;
    engine::Signal<engine::Vec2, bool> CameraMoveEvent;
    engine::Signal<> EnableMouseControlCameraEvent;
    engine::Signal<> DisableMouseControlCameraEvent;
    engine::Signal<> StartedRunning;
    engine::Signal<> StoppedRunning;
};

void registerInputReaderTypes();

}  // namespace game

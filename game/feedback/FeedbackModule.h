#pragma once

namespace game {
// Registers the sound and haptics services, the ad and analytics hooks and their component.
void registerFeedbackTypes();
}  // namespace game

/*
 * Keeps a count of lives and shows it as child objects. Each accepted loss or gain changes the
 * count, refreshes the display mirrors, emits the change signal and then runs the callback lists,
 * so listeners read the new count. LifePips follows that signal. Starting emits nothing, so
 * LifePips reads the first count itself.
 */
#include "game/gameplay/Life.h"

#include <algorithm>
#include <limits>

#include "engine/object/SceneObject.h"

namespace game {

void Life::onStart() {
    _lifes = startingLifes();
    _updateLog();
}

void Life::LostLife(int qtd) {
    // Before onStart the count is still 0, so a loss that early is ignored too.
    if (qtd < 1 || _isWithoutLife()) return;
    // The floor keeps the test for exactly 0 valid: 3 lives less 5 give 0, not -2.
    _lifes = std::max(0, _lifes - qtd);
    _updateLog();
    _notifyChange();
    _onLostLife.invoke();
    _checkIfWithoutLife();
}

void Life::AddLife(int qtd) {
    if (qtd < 1 || _isWithoutLife()) return;
    // In 64 bits, so that a huge gain saturates instead of wrapping below 0.
    long long sum = static_cast<long long>(_lifes) + qtd;
    // With 4 lives, a cap of 5 and a gain of 3, the sum of 7 comes down to 5.
    if (_withMaxLife) sum = std::min<long long>(sum, _maxLife);
    _lifes = static_cast<int>(std::min<long long>(sum, std::numeric_limits<int>::max()));
    _updateLog();
    _notifyChange();
    _onAddLife.invoke();
}

void Life::_checkIfWithoutLife() {
    if (_isWithoutLife()) _onWithoutLife.invoke();
}

void Life::_updateLog() {
    _currentLifesWithoutMaxLife = _lifes;
    _currentLifesWithMaxLife = _lifes;
}

void Life::_notifyChange() { _onChangeValue.emit(_lifes, _isWithoutLife()); }

nlohmann::json Life::dumpState() const { return {{"lifes", _lifes}}; }

void LifePips::onStart() {
    Life* l = life.get();
    if (!l) return;
    // A Life not yet started reads 0, which would hide every child, so its starting value is shown
    // instead.
    show(l->wasStarted() ? l->lifes() : l->startingLifes());
    l->subscribeChange(this, [this](int lifes, bool) { show(lifes); });
}

void LifePips::onDestroyed() {
    // The handler captures this object, so it must leave the signal before the object goes.
    if (Life* l = life.get()) l->unsubscribeChange(this);
}

void LifePips::show(int lifes) {
    // With 3 children and 2 lives, children 0 and 1 show and child 2 hides.
    for (std::size_t i = 0; i < object().childCount(); ++i) object().child(i)->setActive(static_cast<int>(i) < lifes);
}

void registerLifeTypes() {
    engine::reflect<Life>("Life")
        .base<engine::Component>()
        .field("_startLifes", &Life::_startLifes).min(1)
        .tooltip("Lives at start.")
        .field("_withMaxLife", &Life::_withMaxLife)
        .tooltip("Cap the lives at _maxLife.")
        .field("_maxLife", &Life::_maxLife).min(2).showIf("_withMaxLife")
        .tooltip("The cap.")
        .field("_onWithoutLife", &Life::_onWithoutLife).box("Callbacks")
        .tooltip("Invoked when a loss takes the lives to 0.")
        .field("_onAddLife", &Life::_onAddLife).box("Callbacks")
        .tooltip("Invoked after every gain, also when the cap kept the count.")
        .field("_onLostLife", &Life::_onLostLife).box("Callbacks")
        .tooltip("Invoked after every loss.")
        .field("_currentLifesWithoutMaxLife", &Life::_currentLifesWithoutMaxLife).box("Log").label("Lifes")
        .showIf("_applicationIsPlaying && _withoutMaxLife")
        .tooltip("The current lives (read-only).")
        .field("_currentLifesWithMaxLife", &Life::_currentLifesWithMaxLife).box("Log").label("Lifes")
        .showIf("_applicationIsPlaying && _withMaxLife")
        .tooltip("The current lives out of _maxLife (read-only).")
        .method("LostLife", &Life::LostLife)
        .method("AddLife", &Life::AddLife);
    engine::reflect<LifePips>("LifePips")
        .base<engine::Component>()
        .field("life", &LifePips::life)
        .tooltip("The Life whose count the children show, one child a life.");
}

}  // namespace game

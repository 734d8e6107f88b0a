#pragma once
#include <algorithm>
#include <functional>

#include "engine/core/Signal.h"
#include "engine/data/Reflection.h"
#include "engine/object/Component.h"

namespace game {

// A life counter: starts with `_startLifes` (capped by `_maxLife` when `_withMaxLife`), loses and
// gains through LostLife/AddLife, and reports each change through its callback lists. Once the
// count reaches 0 it stays there: nothing brings lives back.
class Life : public engine::Component {
public:
    int _startLifes = 1;
    bool _withMaxLife = false;
    int _maxLife = 2;
    engine::CallbackList<> _onWithoutLife;
    engine::CallbackList<> _onAddLife;
    engine::CallbackList<> _onLostLife;
    // Display mirrors of the count (an inspector shows one or the other while playing).
    int _currentLifesWithoutMaxLife = 0;
    int _currentLifesWithMaxLife = 0;

    void LostLife(int qtd);
    void AddLife(int qtd);
    int lifes() const { return _lifes; }
    // What the count starts at (before its start, what it will start at).
    int startingLifes() const { return _withMaxLife ? std::min(_startLifes, _maxLife) : _startLifes; }

    // The change notification, raised after every successful loss or gain with the new count and
    // whether it is 0; subscribing twice under one key adds once.
    using ChangeHandler = std::function<void(int, bool)>;
    void subscribeChange(const void* key, ChangeHandler handler) { _onChangeValue.add(key, std::move(handler)); }
    void unsubscribeChange(const void* key) { _onChangeValue.remove(key); }
    std::size_t changeSubscriberCount() const { return _onChangeValue.size(); }

    nlohmann::json dumpState() const override;

protected:
    void onStart() override;

private:
    bool _isWithoutLife() const { return _lifes == 0; }
    void _checkIfWithoutLife();
    void _updateLog();
    void _notifyChange();

    int _lifes = 0;
    engine::Signal<int, bool> _onChangeValue;
};

// Shows a Life's count as its children, one a life (pips over an armoured enemy): child i is shown
// while more than i lives remain.
class LifePips : public engine::Component {
public:
    engine::Ref<Life> life;

protected:
    void onStart() override;
    void onDestroyed() override;

private:
    void show(int lifes);
};

void registerLifeTypes();

}  // namespace game

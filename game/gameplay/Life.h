#pragma once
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

    // The change notification. Nothing raises it yet; subscribing twice under one key adds once.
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

    int _lifes = 0;
    engine::Signal<int, bool> _onChangeValue;
};

void registerLifeTypes();

}  // namespace game

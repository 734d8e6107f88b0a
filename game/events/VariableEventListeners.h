#pragma once
#include "engine/data/Reflection.h"
#include "engine/object/Component.h"
#include "engine/vars/SharedVariable.h"

namespace game {

// Listeners that turn writes of a shared variable into callback-list calls when the written value
// meets a condition. Every qualifying write fires, not only a change, because designers use them
// to react to events such as "score reached 10 again after a reset".
// With callOnListener off nothing is subscribed: the listener fires only when something calls Check.

class IntVariableEventListener : public engine::Component {
public:
    enum class Type { OnEqual = 0, OnBigger = 1, OnSmaller = 2, OnBiggerOrEqual = 3, OnSmallerOrEqual = 4 };

    engine::Ref<engine::SharedInt> variable;
    bool callOnListener = false;
    Type type = Type::OnEqual;
    int target = 0;
    engine::CallbackList<int> onEventRaised;

    // Compares the variable's current value with `target` and fires when the condition holds.
    void Check();

protected:
    void onStart() override;

private:
    void Check(bool condition);
};

class FloatVariableEventListener : public engine::Component {
public:
    enum class Type { OnEqual = 0, OnBigger = 1, OnSmaller = 2, OnBiggerOrEqual = 3, OnSmallerOrEqual = 4 };

    engine::Ref<engine::SharedFloat> variable;
    bool callOnListener = false;
    Type type = Type::OnEqual;
    float target = 0;
    engine::CallbackList<float> onEventRaised;

    // Plain float comparisons: OnEqual wants the exact value, and NaN meets no condition.
    void Check();

protected:
    void onStart() override;

private:
    void Check(bool condition);
};

class BoolVariableEventListener : public engine::Component {
public:
    enum class Type { OnTrue = 0, OnFalse = 1 };

    engine::Ref<engine::SharedBool> variable;
    bool callOnListener = false;
    Type type = Type::OnTrue;
    engine::CallbackList<bool> onEventRaised;

    void Check();

protected:
    void onStart() override;

private:
    void Check(bool condition);
};

// Needs the engine's types registered first (engine::registerEngineTypes).
void registerVariableListenerTypes();

}  // namespace game

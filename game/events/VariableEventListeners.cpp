/*
 * Tests a shared variable against a listener's condition and, when it holds, calls the listener's
 * callbacks with the variable's value. At its start a listener may subscribe to the variable,
 * whose notifications then run Check(); callback lists can also call Check() directly. Check()
 * turns the current value into a condition, and Check(bool) fires when that is true. Int and float
 * share templates for comparison and registration, while bool, having no target, goes its own way.
 * The previous result is not remembered, so a condition that stays true fires again on each check.
 */
#include "game/events/VariableEventListeners.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "game/app/SceneObjectExtensions.h"

namespace game {
namespace {

// Shared by the three listeners, which differ only in value type and condition.
template <class Listener>
void subscribeIfAsked(Listener& listener, const char* typeName) {
    // The flag is read at the listener's start, so changing it later neither adds nor ends a
    // subscription. Without it a missing variable goes unreported here, and Check() warns when it
    // is called.
    if (!listener.callOnListener) return;
    auto* variable = listener.variable.get();
    if (!variable) {
        engine::Log::warning(std::string(typeName) + " on " + FullPath(listener.object()) +
                             " has no variable to listen to");
        return;
    }
    // The subscription is kept by the listener, so `listener` outlives every call of this lambda.
    listener.keep(variable->subscribe([&listener] { listener.Check(); }));
}

void warnMissingVariable(const engine::Component& listener, const char* typeName) {
    // Check() can be called on a listener that is not attached to an object, so the pointer is
    // tested before the path is built.
    const std::string where = listener.objectPtr() ? FullPath(listener.object()) : std::string("(no object)");
    engine::Log::warning(std::string(typeName) + " on " + where + " has no variable to check");
}

// nullopt for a type value cast in from outside the enumeration: such a listener does nothing.
template <class Type, class T>
std::optional<bool> compare(Type type, T value, T target) {
    // The value stands on the left: with value 7 and target 5, OnBigger and OnBiggerOrEqual hold.
    // With both at 5, OnEqual and the two "OrEqual" types hold. A float NaN on either side makes
    // all five false.
    switch (type) {
        case Type::OnEqual: return value == target;
        case Type::OnBigger: return value > target;
        case Type::OnSmaller: return value < target;
        case Type::OnBiggerOrEqual: return value >= target;
        case Type::OnSmallerOrEqual: return value <= target;
    }
    return std::nullopt;
}

std::optional<bool> holds(BoolVariableEventListener::Type type, bool value) {
    switch (type) {
        case BoolVariableEventListener::Type::OnTrue: return value;
        // For OnFalse a stored false yields true, meaning "fire"; the callbacks still receive the
        // variable's own value, false.
        case BoolVariableEventListener::Type::OnFalse: return !value;
    }
    return std::nullopt;
}

}  // namespace

// --- int and float ----------------------------------------------------------------------------

namespace {
// Check(bool) is private to the listeners, so this free function cannot name it. The listener's
// own Check() passes it in as a member pointer, and the parameter type picks the bool overload.
template <class L>
void checkComparison(L& listener, void (L::*fire)(bool), const char* typeName) {
    auto* v = listener.variable.get();
    if (!v) return warnMissingVariable(listener, typeName);
    // The if tests whether there is a result at all, not whether it is true. A false condition is
    // still handed to Check(bool), which returns at once; with no result, nothing is called.
    if (auto condition = compare(listener.type, v->Value(), listener.target)) (listener.*fire)(*condition);
}
}  // namespace

void IntVariableEventListener::onStart() { subscribeIfAsked(*this, "IntVariableEventListener"); }
void IntVariableEventListener::Check() { checkComparison(*this, &IntVariableEventListener::Check, "IntVariableEventListener"); }

void IntVariableEventListener::Check(bool condition) {
    if (!condition) return;
    // The value is read here, not handed over, so that every caller of this overload passes the
    // callbacks the value as it stands when they run.
    if (auto* v = variable.get()) onEventRaised.invoke(v->Value());
}

void FloatVariableEventListener::onStart() { subscribeIfAsked(*this, "FloatVariableEventListener"); }
void FloatVariableEventListener::Check() {
    checkComparison(*this, &FloatVariableEventListener::Check, "FloatVariableEventListener");
}

void FloatVariableEventListener::Check(bool condition) {
    if (!condition) return;
    // The variable is looked up and read a second time here, so the value passed on is not
    // necessarily the one that was compared if it changed in between.
    if (auto* v = variable.get()) onEventRaised.invoke(v->Value());
}

// --- bool -------------------------------------------------------------------------------------

void BoolVariableEventListener::onStart() { subscribeIfAsked(*this, "BoolVariableEventListener"); }

void BoolVariableEventListener::Check() {
    auto* v = variable.get();
    if (!v) return warnMissingVariable(*this, "BoolVariableEventListener");
    // As in the comparison listeners, an empty result ends the check, while a false one goes on to
    // Check(bool) and stops there.
    if (auto condition = holds(type, v->Value())) Check(*condition);
}

void BoolVariableEventListener::Check(bool condition) {
    if (!condition) return;
    if (auto* v = variable.get()) onEventRaised.invoke(v->Value());
}

// --- registration -----------------------------------------------------------------------------

namespace {
// The int and float listeners store the same fields under the same keys; only the texts differ.
template <class L>
void reflectComparisonListener(const char* name, const char* variableKind, const char* typeTooltip) {
    // Check is overloaded with the private Check(bool); the cast picks the bindable one.
    engine::reflect<L>(name)
        .template base<engine::Component>()
        .field("variable", &L::variable)
        .tooltip(std::string(variableKind) + " whose writes are checked.")
        .field("callOnListener", &L::callOnListener)
        .tooltip("Check on every write of the variable; off, only when Check is called.")
        .field("type", &L::type)
        .tooltip(typeTooltip)
        .field("target", &L::target)
        .tooltip("Value the variable is compared with.")
        .field("onEventRaised", &L::onEventRaised)
        .tooltip("Called with the variable's value when the comparison holds.")
        .method("Check", static_cast<void (L::*)()>(&L::Check));
}
}  // namespace

void registerVariableListenerTypes() {
    // One list serves both enums, so the int and float Type must keep the same names and numbers;
    // a comparison added to one of them alone needs a separate list.
    const std::vector<std::pair<std::string, std::int64_t>> comparisons = {
        {"OnEqual", 0}, {"OnBigger", 1}, {"OnSmaller", 2}, {"OnBiggerOrEqual", 3}, {"OnSmallerOrEqual", 4}};
    engine::reflectEnum<IntVariableEventListener::Type>("IntVariableEventListener.Type", comparisons);
    engine::reflectEnum<FloatVariableEventListener::Type>("FloatVariableEventListener.Type", comparisons);
    engine::reflectEnum<BoolVariableEventListener::Type>("BoolVariableEventListener.Type",
                                                         {{"OnTrue", 0}, {"OnFalse", 1}});

    reflectComparisonListener<IntVariableEventListener>("IntVariableEventListener", "Shared integer",
                                                        "How the written value is compared with the target.");
    reflectComparisonListener<FloatVariableEventListener>(
        "FloatVariableEventListener", "Shared float", "How the written value is compared with the target; equality is exact.");

    using BoolL = BoolVariableEventListener;
    // Written out rather than sent through reflectComparisonListener, because that template
    // registers a target field and this listener has none.
    engine::reflect<BoolL>("BoolVariableEventListener")
        .base<engine::Component>()
        .field("variable", &BoolL::variable)
        .tooltip("Shared bool whose writes are checked.")
        .field("callOnListener", &BoolL::callOnListener)
        .tooltip("Check on every write of the variable; off, only when Check is called.")
        .field("type", &BoolL::type)
        .tooltip("Whether a write of true or of false fires.")
        .field("onEventRaised", &BoolL::onEventRaised)
        .tooltip("Called with the variable's value when it matches.")
        .method("Check", static_cast<void (BoolL::*)()>(&BoolL::Check));
}

}  // namespace game

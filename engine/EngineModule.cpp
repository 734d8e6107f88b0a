/*
 * Describes the engine's types to the reflection system by name: enums with their values, assets,
 * components and shared variables, with the fields and methods that can be reached by name. Types
 * with simple descriptions are registered directly, and the text, UI, tween, animation, camera,
 * physics and other modules are called to register their own. It also adds the input subsystem and
 * the recording commands, so one call to registerEngineTypes sets up the whole set.
 */
#include "engine/EngineModule.h"

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSubsystem.h"
#include "engine/camera/Camera.h"
#include "engine/core/Application.h"
#include "engine/data/Reflection.h"
#include "engine/data/TextAsset.h"
#include "engine/debug/Probe.h"
#include "engine/haptics/Haptics.h"
#include "engine/input/Input.h"
#include "engine/physics3d/PhysicsTypes.h"
#include "engine/render/Drawable.h"
#include "engine/input/Recording.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Subsystem.h"
#include "engine/sdk/Sdk.h"
#include "engine/text/Font.h"
#include "engine/tween/TweenTypes.h"
#include "engine/ui/UiTypes.h"
#include "engine/vars/SharedVariable.h"

namespace engine {

namespace {
// Registers what the shared variables have in common and returns the builder, so the caller can
// chain the one method that differs, such as Toggle or Add.
template <class V>
TypeBuilder<V> sharedVariable(const std::string& name) {
    auto b = reflect<V>(name);
    // The builder's type depends on V, so the compiler needs the word template to read base<Asset>
    // as a template call.
    b.template base<Asset>()
        .field("initialValue", &V::initialValue)
        .tooltip("Value the variable starts every run with.")
        .field("replay", &V::replay)
        .tooltip("Call a new subscriber once, at once, with the current value.")
        .method("SetValue", &V::SetValue)
        .method("Reset", &V::Reset);
    return b;
}
}  // namespace

void registerEngineTypes() {
    // The values are bits that combine: HideAndDontSave is 1 | 2 | 4 = 7. A new flag has to take
    // an unused bit, starting at 8.
    reflectEnum<HideFlags>("HideFlags",
                           {{"None", 0}, {"HideInHierarchy", 1}, {"HideInInspector", 2}, {"DontSave", 4},
                            {"HideAndDontSave", 7}},
                           true);
    reflectEnum<PrimitiveMesh>("PrimitiveMesh",
                               {{"Box", 0}, {"Sphere", 1}, {"Capsule", 2}, {"Cylinder", 3}, {"Plane", 4}});
    reflectEnum<ScreenOrientation>("ScreenOrientation", {{"Portrait", 1},
                                                         {"PortraitUpsideDown", 2},
                                                         {"LandscapeLeft", 3},
                                                         {"LandscapeRight", 4},
                                                         {"AutoRotation", 5}});
    // Asset and Component are described before the types below that name them as their base.
    reflect<Asset>("Asset");
    reflect<TextAsset>("TextAsset").base<Asset>();
    reflect<Component>("Component");
    reflect<SceneObject>("SceneObject").method("SetActive", &SceneObject::SetActive);

    sharedVariable<SharedBool>("SharedBool").method("Toggle", &SharedBool::Toggle);
    sharedVariable<SharedInt>("SharedInt").method("Add", &SharedInt::Add);
    sharedVariable<SharedFloat>("SharedFloat").method("Add", &SharedFloat::Add);
    sharedVariable<SharedVector3>("SharedVector3").method("Add", &SharedVector3::Add);

    reflect<Drawable>("Drawable")
        .base<Component>()
        .field("mesh", &Drawable::mesh)
        .tooltip("Primitive mesh drawn for this object.")
        .field("color", &Drawable::color)
        .tooltip("Colour [r, g, b, a], channels from 0 to 1.");
    reflect<Probe>("Probe").base<Component>().method("Mark", &Probe::Mark);
    registerTextTypes();
    registerUiTypes();
    registerTweenTypes();

    // Passes a factory, not an instance: the subsystem is built when the lambda is called.
    Subsystems::add("input", -100, [] { return std::make_unique<InputSubsystem>(); });
    registerAnimationTypes();
    registerCameraTypes();
    registerPhysics3DTypes();
    registerAudioTypes();
    registerHapticsTypes();
    registerSdkTypes();
    registerRenderTypes();
    InputRecording::registerCommands();
}

}  // namespace engine

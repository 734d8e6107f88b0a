#pragma once

namespace game {

// A service asset that the registry loads. Lower priority loads earlier.
class ILoadable {
public:
    virtual ~ILoadable() = default;
    virtual int priority() const = 0;
    // Once per run.
    virtual void Load() = 0;
};

// A service that also runs after every scene load, the first one included.
class ILoadableByScene : public virtual ILoadable {
public:
    virtual void LoadEverytime() = 0;
};

// A service whose Load runs at start-up, before the first scene exists.
class ILoadableBeforeScene : public virtual ILoadable {};

// An asset to be prepared before a build of the application is made. Nothing at run time calls it.
class IInitializableBeforeBuild {
public:
    virtual ~IInitializableBeforeBuild() = default;
    virtual void Init() = 0;
};

}  // namespace game

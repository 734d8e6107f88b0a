/*
 * Logs component hooks and callback calls as text lines in one list for the whole process, so a
 * test can compare the order of events across several objects. Reflection exposes the label, the
 * reference and the callback list to content, and lets callbacks call the two ping methods by
 * name. Nothing here empties the list, so lines stay until a test clears it.
 */
#pragma once
#include <string>
#include <vector>

#include "engine/data/Reflection.h"
#include "engine/object/Component.h"
#include "engine/object/SceneObject.h"

// A component that writes down every hook it receives, as "<object>.<hook>", into one shared list.
class Recorder : public engine::Component {
public:
    static std::vector<std::string>& log() {
        static std::vector<std::string> l;
        return l;
    }
    std::string label;
    engine::Ref<engine::SceneObject> other;
    engine::CallbackList<> onPing;
    int pings = 0;
    // Only this method raises `pings`; PingWith(3) on "a" just logs "a.ping3".
    void Ping() { ++pings; log().push_back(who() + ".ping"); }
    void PingWith(int v) { log().push_back(who() + ".ping" + std::to_string(v)); }

    static void registerType() {
        engine::reflect<Recorder>("Recorder")
            .base<engine::Component>()
            .field("label", &Recorder::label)
            .field("other", &Recorder::other)
            .field("onPing", &Recorder::onPing)
            .method("Ping", &Recorder::Ping)
            .method("PingWith", &Recorder::PingWith);
    }

protected:
    void onCreated() override { log().push_back(who() + ".created"); }
    void onEnabled() override { log().push_back(who() + ".enabled"); }
    void onStart() override { log().push_back(who() + ".start"); }
    void onUpdate() override { log().push_back(who() + ".update"); }
    void onDisabled() override { log().push_back(who() + ".disabled"); }
    void onDestroyed() override { log().push_back(who() + ".destroyed"); }

private:
    // Worked out anew for each line, so a changed label shows from the next hook on.
    std::string who() const { return label.empty() ? object().name() : label; }
};

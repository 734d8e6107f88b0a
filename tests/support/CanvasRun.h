#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/object/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRect.h"
#include "tests/support/GameRun.h"

// A booted game with a language table and a root canvas to hang screen widgets on.
class CanvasRun : public ::testing::Test {
protected:
    // `languages` are (file, XML) pairs in the table's order; `progressStates` is the JSON list of
    // the states of the level progression's animator controller, which the screens' widgets play.
    void boot(const std::vector<std::pair<std::string, std::string>>& languages, const std::string& progressStates) {
        std::string files;
        for (const auto& [file, xml] : languages) {
            run.content.writeRaw(file, xml);
            files += (files.empty() ? "" : ", ") + std::string(R"({"asset": ")") + file + "\"}";
        }
        run.content.write("Manager", R"({"type": "LocalizationManager", "fields": {"localizationFiles": [)" + files + "]}}");
        run.content.write("Progress", R"({"type": "AnimatorController", "fields": {"states": )" + progressStates + "}}");
        run.registry({"Manager"});
        run.boot();
        canvas = run.engine().createObject("Canvas");
        canvas->addComponent<engine::UiRect>();
        canvas->addComponent<engine::Canvas>();
    }
    engine::UiRect* rect(engine::SceneObject* parent, const std::string& name, engine::Vec2 size) {
        engine::SceneObject* o = run.engine().createObject(name, parent);
        auto* r = o->addComponent<engine::UiRect>();
        r->setSizeDelta(size);
        return r;
    }
    // An object built switched off, so that its references are set before its hooks run.
    engine::SceneObject* off(const std::string& name, engine::SceneObject* parent = nullptr) {
        engine::SceneObject* o = run.engine().createObject(name, parent ? parent : canvas);
        o->setActive(false);
        return o;
    }

    GameRun run;
    engine::SceneObject* canvas = nullptr;
};

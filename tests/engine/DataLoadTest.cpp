#include <gtest/gtest.h>

#include "engine/EngineModule.h"
#include "engine/runtime/Engine.h"
#include "engine/vars/SharedVariable.h"
#include "tests/support/Recorder.h"
#include "tests/support/TempContent.h"

using namespace engine;

class DataLoad : public ::testing::Test {
protected:
    void SetUp() override {
        registerEngineTypes();
        Recorder::registerType();
        content.write("Variables/Count", R"({"type": "SharedInt", "fields": {"initialValue": 3}})");
    }
    std::string loadError(const std::string& sceneText) {
        content.write("Scenes/Bad", sceneText);
        try {
            engine.loadSceneNow("Bad");
        } catch (const Error& e) {
            return e.what();
        }
        return "(no error)";
    }
    TempContent content;
    Engine engine{EngineOptions{content.dir()}};
};

TEST_F(DataLoad, EveryBadValueIsNamedByFileAndPointer) {
    const std::string file = content.dir() + "/Scenes/Bad.json: ";
    struct Case {
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {R"({"objects": [ {"name": "A",} ]})", file + "line 1, column 28: malformed JSON: syntax error while parsing object key"},
        {R"({"objects": [{"components": [{"type": "Gun"}]}]})", file + "/objects/0/components/0/type: unknown type \"Gun\""},
        {R"({"objects": [{"components": [{"type": "SharedInt"}]}]})",
         file + "/objects/0/components/0/type: \"SharedInt\" is not a component type"},
        {R"({"objects": [{"components": [{"type": "Recorder", "fields": {"lable": "x"}}]}]})",
         file + "/objects/0/components/0/fields/lable: unknown field \"lable\" for Recorder"},
        {R"({"objects": [{"components": [{"type": "Recorder", "fields": {"label": 5}}]}]})",
         file + "/objects/0/components/0/fields/label: expected a text, got the number 5"},
        {R"({"objects": [{}, {"components": [{"type": "Recorder", "fields": {"other": {"object": "aim"}}}]}]})",
         file + "/objects/1/components/0/fields/other: no object \"aim\""},
        {R"({"objects": [{"id": "a", "components": [{"type": "Recorder", "fields": {"onPing":
            [{"target": {"object": "a", "component": "Recorder"}, "method": "Shoot"}]}}]}]})",
         file + "/objects/0/components/0/fields/onPing/0/method: no method \"Shoot\" on Recorder"},
        {R"({"objects": [{"id": "a", "components": [{"type": "Recorder", "fields": {"onPing":
            [{"target": {"asset": "Variables/Count"}, "method": "Add"}]}}]}]})",
         file + "/objects/0/components/0/fields/onPing/0: method \"Add\" needs a whole-number argument"},
        {R"({"objects": [{"components": [{"type": "Recorder", "fields": {"onPing":
            [{"target": {"asset": "Variables/Missing"}, "method": "Add", "arg": 1}]}}]}]})",
         file + "/objects/0/components/0/fields/onPing/0/target: no asset \"Variables/Missing\""},
        {R"({"objects": [{"transform": {"position": [0, 1]}}]})",
         file + "/objects/0/transform/position: expected a list of 3 numbers"},
        {R"({"objects": [{"children": [{"id": "x"}, {"id": "x"}]}]})", file + "/objects/0/children/1/id: duplicate id \"x\""},
        {R"({"objects": [{"hideFlags": "Invisible"}]})", file + "/objects/0/hideFlags: \"Invisible\" is not a member of HideFlags"},
        {R"({"objectz": []})", file + "/objectz: unknown key \"objectz\""},
    };
    for (auto& c : cases) {
        const std::string got = loadError(c.text);
        EXPECT_EQ(got.rfind(c.expected, 0), 0u) << "got:      " << got << "\nexpected: " << c.expected;
    }
}

TEST_F(DataLoad, AssetErrorsNameTheAssetFile) {
    content.write("Variables/Wrong", R"({"type": "SharedInt", "fields": {"initialValue": "three"}})");
    content.write("Variables/Huge", R"({"type": "SharedInt", "fields": {"initialValue": 4294967296}})");
    content.write("Variables/Typo", R"({"type": "SharedInteger"})");
    content.write("Variables/Ref", R"({"type": "SharedInt", "fields": {"initialValue": {"object": "a"}}})");
    auto message = [&](const std::string& path) -> std::string {
        try {
            engine.assets().load(path);
        } catch (const Error& e) {
            return e.what();
        }
        return "(no error)";
    };
    EXPECT_EQ(message("Variables/Wrong"),
              content.dir() + "/Variables/Wrong.json: /fields/initialValue: expected a whole number, got the text \"three\"");
    EXPECT_NE(message("Variables/Huge").find("does not fit a 32-bit integer"), std::string::npos);
    EXPECT_EQ(message("Variables/Typo"), content.dir() + "/Variables/Typo.json: /type: unknown type \"SharedInteger\"");
    EXPECT_EQ(message("Variables/Nothing"), content.dir() + "/Variables/Nothing.json: file not found");
    EXPECT_NE(message("Variables/Ref").find("expected a whole number"), std::string::npos);
}

TEST_F(DataLoad, AssetsAreSharedAndCallbackListsBindWithStaticArguments) {
    content.write("Scenes/Good", R"({"objects": [{"id": "a", "name": "A", "transform": {"position": [1, 2, 3]},
        "components": [{"type": "Recorder", "enabled": false, "fields": {"label": "x", "onPing": [
            {"target": {"asset": "Variables/Count"}, "method": "Add", "arg": 2},
            {"target": {"asset": "Variables/Count"}, "method": "Add", "arg": 2},
            {"target": {"object": "a"}, "method": "SetActive", "arg": false}]}}]}]})");
    Scene& s = engine.loadSceneNow("Good");
    SceneObject* a = s.roots()[0].get();
    auto* r = a->getComponent<Recorder>();
    EXPECT_FALSE(r->enabled());
    EXPECT_EQ(a->position(), Vec3(1, 2, 3));
    auto* count = engine.assets().load<SharedInt>("Variables/Count");
    EXPECT_EQ(count->Value(), 3);
    r->onPing.invoke();
    EXPECT_EQ(count->Value(), 7);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(engine.assets().load("Variables/Count"), count);
}

// A frame's destroys: hooks in the order asked, each object once, references gone as soon as their
// tree is done, and the survivors left in their order. The cost of many destroys in one frame is
// measured in bench/EngineBench.cpp.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/EngineModule.h"
#include "engine/runtime/Engine.h"
#include "tests/support/Recorder.h"

using namespace engine;
using Log = std::vector<std::string>;

namespace {

// Notes at its destroyed hook whether the object it watches can still be reached.
class Witness : public Component {
public:
    Ref<SceneObject> watched;

protected:
    void onDestroyed() override {
        Recorder::log().push_back(object().name() + " finds " + (watched ? watched->name() : std::string("nothing")));
    }
};

struct DestroyCase {
    const char* name;
    friend void PrintTo(const DestroyCase& c, std::ostream* os) { *os << c.name; }
    std::vector<std::string> targets;  // object names; "Name:component" for the object's Recorder
    Log hooks;
    std::vector<std::string> left;  // paths after the frame, depth first
};

class FrameDestroys : public ::testing::TestWithParam<DestroyCase> {
protected:
    void SetUp() override {
        registerEngineTypes();
        Recorder::registerType();
        engine.createScene("Main");
        // R0 .. R5 at the root, each with a recorder; R1 has a child C with one too.
        for (int i = 0; i < 6; ++i) engine.createObject("R" + std::to_string(i))->addComponent<Recorder>();
        engine.createObject("C", find("R1"))->addComponent<Recorder>();
        engine.step(0.02);
        Recorder::log().clear();
    }
    SceneObject* find(const std::string& name) {
        SceneObject* found = nullptr;
        engine.forEachObject([&](SceneObject& o) {
            if (o.name() == name) found = &o;
        });
        return found;
    }
    std::vector<std::string> paths() {
        std::vector<std::string> out;
        engine.forEachObject([&](SceneObject& o) { out.push_back(o.path()); });
        return out;
    }
    Engine engine;
};

TEST_P(FrameDestroys, RunInTheOrderAskedOncePerObjectAndKeepTheRestInOrder) {
    const DestroyCase& c = GetParam();
    for (const std::string& t : c.targets) {
        const auto colon = t.find(':');
        SceneObject* o = find(t.substr(0, colon));
        ASSERT_NE(o, nullptr) << t;
        if (colon == std::string::npos) engine.destroy(o);
        else engine.destroy(o->getComponent<Recorder>());
    }
    engine.step(0.02);
    // The frame's own updates come first; only the destroys are compared.
    Log hooks;
    for (auto& line : Recorder::log())
        if (line.find(".update") == std::string::npos) hooks.push_back(line);
    EXPECT_EQ(hooks, c.hooks);
    EXPECT_EQ(paths(), c.left);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FrameDestroys,
    ::testing::Values(
        DestroyCase{"EveryOtherRootInAnyOrder",
                    {"R4", "R0", "R2"},
                    {"R4.disabled", "R4.destroyed", "R0.disabled", "R0.destroyed", "R2.disabled", "R2.destroyed"},
                    {"/R1", "/R1/C", "/R3", "/R5"}},
        DestroyCase{"AChildThenItsParent",
                    {"C", "R1"},
                    {"C.disabled", "C.destroyed", "R1.disabled", "R1.destroyed"},
                    {"/R0", "/R2", "/R3", "/R4", "/R5"}},
        DestroyCase{"AParentThenItsChild",
                    {"R1", "C"},
                    {"R1.disabled", "R1.destroyed", "C.disabled", "C.destroyed"},
                    {"/R0", "/R2", "/R3", "/R4", "/R5"}},
        DestroyCase{"AComponentThenItsObject",
                    {"R3:component", "R3"},
                    {"R3.disabled", "R3.destroyed"},
                    {"/R0", "/R1", "/R1/C", "/R2", "/R4", "/R5"}},
        DestroyCase{"OnlyAComponent",
                    {"C:component"},
                    {"C.disabled", "C.destroyed"},
                    {"/R0", "/R1", "/R1/C", "/R2", "/R3", "/R4", "/R5"}},
        DestroyCase{"TheSameObjectTwice",
                    {"R5", "R5"},
                    {"R5.disabled", "R5.destroyed"},
                    {"/R0", "/R1", "/R1/C", "/R2", "/R3", "/R4"}}),
    [](const ::testing::TestParamInfo<DestroyCase>& row) { return std::string(row.param.name); });

TEST_F(FrameDestroys, ATreeDestroyedEarlierInTheFrameReadsAsGoneToLaterHooks) {
    Witness* early = find("R3")->addComponent<Witness>();
    early->watched = find("R0");
    Witness* late = find("R4")->addComponent<Witness>();
    late->watched = find("R5");
    engine.destroy(find("R0"));
    engine.destroy(find("R3"));
    engine.destroy(find("R4"));
    engine.destroy(find("R5"));
    engine.step(0.02);
    Log seen;
    for (auto& line : Recorder::log())
        if (line.find(" finds ") != std::string::npos) seen.push_back(line);
    EXPECT_EQ(seen, (Log{"R3 finds nothing", "R4 finds R5"}));
    Ref<SceneObject> gone = find("R1");
    engine.destroy(gone.get());
    engine.step(0.02);
    EXPECT_FALSE(gone);
}

}  // namespace

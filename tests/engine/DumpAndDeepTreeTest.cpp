// The dump and the trees it lists: trees far deeper than any level load, wake, move, dump and go
// away without leaning on the call stack, a file nested beyond the documented limit is refused,
// and whatever text the dump meets it writes as valid JSON.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

#include "engine/EngineModule.h"
#include "engine/core/Log.h"
#include "engine/data/JsonText.h"
#include "engine/prefs/PrefStore.h"
#include "engine/runtime/Dump.h"
#include "engine/runtime/Engine.h"
#include "tests/support/Recorder.h"
#include "tests/support/TempContent.h"

using namespace engine;

namespace {

// A scene holding one chain of `depth` objects named "a", each one unit above its parent.
std::string chainScene(std::size_t depth) {
    std::string text = R"({"objects": [)";
    for (std::size_t i = 0; i < depth; ++i) {
        text += R"({"name": "a", "transform": {"position": [0, 1, 0]})";
        if (i + 1 < depth) text += R"(, "children": [)";
    }
    for (std::size_t i = 0; i < depth; ++i) text += i == 0 ? "}" : "]}";
    return text + "]}";
}

// In a scene file the object at level k sits 2k + 1 deep and its position list 2k + 3.
constexpr std::size_t kDeepestChain = (kMaxJsonNesting - 3) / 2;

struct DeepCase {
    const char* name;
    friend void PrintTo(const DeepCase& c, std::ostream* os) { *os << c.name; }
    std::size_t depth;
    bool loads;
};

class DeepScene : public ::testing::TestWithParam<DeepCase> {
protected:
    void SetUp() override { registerEngineTypes(); }
    TempContent content;
};

TEST_P(DeepScene, LoadsUpToTheNestingLimitAndIsRefusedBeyondIt) {
    const DeepCase& c = GetParam();
    content.write("Scenes/Deep", chainScene(c.depth));
    Engine engine{EngineOptions{content.dir()}};
    if (!c.loads) {
        try {
            engine.loadSceneNow("Deep");
            FAIL() << "a chain of " << c.depth << " objects loaded";
        } catch (const Error& e) {
            EXPECT_EQ(e.file(), content.dir() + "/Scenes/Deep.json");
            EXPECT_EQ(e.place().rfind("line 1, column ", 0), 0u) << e.place();
            EXPECT_NE(e.bare().find("deeper than " + std::to_string(kMaxJsonNesting)), std::string::npos) << e.bare();
        }
        return;
    }
    Scene& scene = engine.loadSceneNow("Deep");
    engine.step(0.02);
    const SceneObject* o = scene.roots().at(0).get();
    std::size_t levels = 1;
    for (; o->childCount() > 0; ++levels) o = o->child(0);
    EXPECT_EQ(levels, c.depth);
    EXPECT_TRUE(o->activeInHierarchy());
    EXPECT_EQ(o->path().size(), 2 * c.depth);
    EXPECT_FLOAT_EQ(o->position().y, static_cast<float>(c.depth));
    // Taken down again by the engine's shutdown, chain and all.
}

INSTANTIATE_TEST_SUITE_P(Depths, DeepScene,
                         ::testing::Values(DeepCase{"AtTheLimit", kDeepestChain, true},
                                           DeepCase{"OneLevelBeyond", kDeepestChain + 1, false}),
                         [](const ::testing::TestParamInfo<DeepCase>& row) { return std::string(row.param.name); });

// Code can build deeper than any file; depth costs nothing but memory there either.
TEST(DeepChain, ABuiltChainWakesMovesAndIsDestroyedAtAnyDepth) {
    registerEngineTypes();
    Recorder::registerType();
    Recorder::log().clear();
    Engine engine;
    engine.createScene("Main");
    constexpr int kDepth = 100'000;
    SceneObject* root = engine.createObject("a");
    root->setActive(false);
    SceneObject* leaf = root;
    for (int i = 1; i < kDepth; ++i) {
        leaf = engine.createObject("a", leaf);
        leaf->setLocalPosition(Vec3(0, 1, 0));
    }
    leaf->addComponent<Recorder>()->label = "leaf";
    root->setActive(true);
    EXPECT_TRUE(leaf->activeInHierarchy());
    EXPECT_FLOAT_EQ(leaf->position().y, static_cast<float>(kDepth - 1));
    EXPECT_EQ(leaf->path().size(), 2u * kDepth);
    EXPECT_EQ(root->getComponentsInChildren<Recorder>().size(), 1u);
    engine.destroy(root);
    engine.step(0.02);
    EXPECT_TRUE(engine.activeScene()->roots().empty());
    EXPECT_EQ(Recorder::log(),
              (std::vector<std::string>{"leaf.created", "leaf.enabled", "leaf.start", "leaf.update", "leaf.disabled",
                                        "leaf.destroyed"}));
}

// The dump carries paths and world positions down the tree; they must be the ones the objects
// themselves report, and a hidden object takes its subtree out of the listing.
TEST(DeepChain, TheDumpListsWhatTheObjectsReport) {
    registerEngineTypes();
    Engine engine;
    engine.createScene("Main");
    SceneObject* a = engine.createObject("A");
    a->setLocalPosition(Vec3(1, 2, 3));
    a->setLocalEulerAngles(Vec3(0, 90, 0));
    a->setLocalScale(Vec3(2, 2, 2));
    SceneObject* b = engine.createObject("B", a);
    b->setLocalPosition(Vec3(0.5f, 0, 1));
    SceneObject* c = engine.createObject("C", b);
    c->setLocalPosition(Vec3(0, 1, 0.25f));
    SceneObject* hidden = engine.createObject("Hidden", a);
    hidden->setHideFlags(HideFlags::HideInHierarchy);
    engine.createObject("Under hidden", hidden);
    engine.createObject("D");

    const auto objects = dumpRun(engine).at("scenes").at(0).at("objects");
    std::vector<std::string> paths;
    for (auto& o : objects) paths.push_back(o.at("path"));
    EXPECT_EQ(paths, (std::vector<std::string>{"/A", "/A/B", "/A/B/C", "/D"}));
    const SceneObject* listed[] = {a, b, c};
    for (std::size_t i = 0; i < 3; ++i) {
        const Vec3 p = listed[i]->position();
        EXPECT_EQ(objects.at(i).at("path"), listed[i]->path());
        EXPECT_EQ(objects.at(i).at("position"), Json::array({p.x, p.y, p.z})) << paths[i];
    }
}

}  // namespace

namespace {
// Text in the store that is not UTF-8 (written by another program, or damaged) is dumped with its
// bad bytes escaped, and a warning names the entry; good text and good bytes stay as they are.
TEST(DumpText, BytesThatAreNotUtf8AreEscapedAndTheEntryIsNamed) {
    registerEngineTypes();
    Prefs::use(PrefStore::openInMemory());
    Prefs::store().setString("Foreign", "\xff\xfe");
    Prefs::store().setString("Mixed", "caf\xc3\xa9 \xe2\x82\xac \xc3( \xed\xa0\x80 \xf4\x90\x80\x80");
    Prefs::store().setString("Key\x80", "plain");
    Prefs::store().setString("Fine", "caf\xc3\xa9");
    LogCapture log;
    Engine engine;
    const Json dump = dumpRun(engine);
    ASSERT_NO_THROW((void)dump.dump());
    std::map<std::string, std::string> texts;
    for (auto& e : dump.at("prefs")) texts[e.at("key")] = e.at("text");
    EXPECT_EQ(texts.at("Foreign"), "\\xff\\xfe");
    EXPECT_EQ(texts.at("Mixed"), "caf\xc3\xa9 \xe2\x82\xac \\xc3( \\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80");
    EXPECT_EQ(texts.at("Key\\x80"), "plain");
    EXPECT_EQ(texts.at("Fine"), "caf\xc3\xa9");
    for (const char* key : {"Foreign", "Mixed", "Key\\x80"})
        EXPECT_TRUE(log.contains(std::string(":memory:: ") + key + ": holds text that is not UTF-8")) << key;
    EXPECT_FALSE(log.contains("Fine"));
    Prefs::use(nullptr);
}
}  // namespace

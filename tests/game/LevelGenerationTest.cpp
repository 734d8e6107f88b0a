/*
 * Boots a small game from content written on the spot and checks which level is built and where
 * its segments land. LevelGame writes the manager and four segment templates; a test adds level
 * files, boots with a stored level number and reads the result back from the scene roots and the
 * manager. Level files must be written before the boot, which loads them and builds the chosen
 * level. The expected depths follow one rule: the first slot is at z 10, and a slot moves the next
 * one on by its template's depth plus 10.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "game/app/AppData.h"
#include "game/levels/LevelCreator.h"
#include "game/levels/LevelManager.h"
#include "tests/support/GameRun.h"

using game::LevelCreator;
using game::LevelManager;
using ::testing::HasSubstr;

namespace {

struct Placed {
    std::string name;
    engine::Vec3 position;
    bool operator==(const Placed&) const = default;
};
// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it must stay in
// the namespace of Placed; nothing calls it by name, hence maybe_unused.
[[maybe_unused]] void PrintTo(const Placed& p, std::ostream* os) {
    *os << p.name << "@(" << p.position.x << ", " << p.position.y << ", " << p.position.z << ")";
}

// A segment template `depth` deep (a box scaled along z), turned and at a stored position of its own.
std::string segment(const std::string& name, float depth, const std::string& position) {
    // The depth sits in the z scale of the child, the position and the turn on the root, so the
    // tests can tell which stored values reach the scene.
    return R"({"name": ")" + name + R"(", "transform": {"position": )" + position +
           R"(, "rotation": [0, 0, 30]}, "children": [{"name": "Box", "transform": {"scale": [1, 1, )" +
           std::to_string(depth) + R"(]}, "components": [{"type": "Drawable"}]}]})";
}

// A booted game whose registry lists only the level manager; each test writes its own levels.
struct LevelGame {
    LevelGame() {
        run.content.write("AppData", R"({"type": "AppData"})");
        run.content.write("LevelManager", R"({"type": "LevelManager"})");
        run.registry({"LevelManager"});
        run.content.write("Templates/Start", segment("Start", 5, "[1, 2, 3]"));
        run.content.write("Templates/A", segment("A", 20, "[0, 0, 0]"));
        run.content.write("Templates/B", segment("B", 30, "[-4, 0.5, 99]"));
        run.content.write("Templates/End", segment("End", 8, "[1, 2, 3]"));
    }
    void level(const std::string& name, const std::string& fields) const {
        // `fields` is the text between the inner braces: pairs joined by commas, without braces of
        // their own.
        run.content.write("Resources/Levels/" + name, R"({"type": "LevelCreator", "fields": {)" + fields + "}}");
    }
    // The worked example: start 5 deep, one plain list of 20 and 30, end 8.
    void example(const std::string& name = "Level1", int number = 1) const {
        level(name, R"("LevelNumber": )" + std::to_string(number) + R"(,
            "_StartObject": {"template": "Templates/Start"},
            "_MiddleLists": [{"_MiddleObjects": [{"template": "Templates/A"}, {"template": "Templates/B"}]}],
            "_EndObject": {"template": "Templates/End"})");
    }
    void boot(int storedLevel = 1) {
        // Stored first, because the level is chosen and built during the boot; a later change
        // counts at the next scene load.
        engine::Prefs::store().setInt("User_Level", storedLevel);
        run.boot();
    }
    std::vector<Placed> placed() {
        std::vector<Placed> out;
        for (auto& r : run.engine().activeScene()->roots()) {
            std::string name = r->name();
            // Cutting the clone suffix lets the tables use template names; a root without it keeps
            // its name, so a stray one breaks the comparison.
            if (auto clone = name.find("(Clone)"); clone != std::string::npos) name.erase(clone);
            out.push_back({name, r->position()});
        }
        return out;
    }
    LevelManager& manager() { return *run.engine().assets().load<LevelManager>("LevelManager"); }
    std::string built() { return manager().currentLevel() ? manager().currentLevel()->name() : "none"; }

    GameRun run;
};

}  // namespace

TEST(Levels, TheWorkedExamplePlacesEachSegmentAtTheDepthThePreviousOneLeft) {
    LevelGame g;
    g.example();
    g.boot();
    // Start is at 10, A at 10 + 5 + 10 = 25, B at 25 + 20 + 10 = 55 and End at 55 + 30 + 10 = 95.
    // x and y come from the templates; their stored z of 3, 0 and 99 is replaced.
    EXPECT_EQ(g.placed(), (std::vector<Placed>{{"Start", {1, 2, 10}}, {"A", {0, 0, 25}}, {"B", {-4, 0.5f, 55}},
                                               {"End", {1, 2, 95}}}));
    for (auto& r : g.run.engine().activeScene()->roots())
        EXPECT_EQ(r->rotation(), engine::Quat(1, 0, 0, 0)) << r->name() << ": segments are never turned";
    LevelCreator* l = g.manager().currentLevel();
    ASSERT_NE(l, nullptr);
    // After End the depth stands at 95 + 8 + 10 = 113. The four slots are numbered 0 to 3, and the
    // index has moved past the last one to 4.
    EXPECT_FLOAT_EQ(l->startZ(), 113);
    EXPECT_EQ(l->endIndex(), 3);
    EXPECT_EQ(l->index(), 4);
    EXPECT_TRUE(l->allObjectsCreated());
}

TEST(Levels, ListsAndFallbacksBuildTheirSlots) {
    // `endZ` includes the end slot even when it has no template. In the case with gaps, Start
    // leaves the depth at 25 and the two empty picks add 10 each, so A is at 45. With the negative
    // count, the unset start leads from 10 to 20, A to 50 and the unset end to 60.
    struct Case {
        const char* name;
        const char* fields;
        std::vector<Placed> expected;
        float endZ;
    } cases[] = {
        {"no middle lists: start and end only",
         R"("_StartObject": {"template": "Templates/Start"}, "_EndObject": {"template": "Templates/End"})",
         {{"Start", {1, 2, 10}}, {"End", {1, 2, 25}}}, 43},
        {"a random start with no candidates falls back to the fixed one",
         R"("UseRandomStart": true, "_StartObjects": [], "_StartObject": {"template": "Templates/Start"},
            "UseRandomEnd": true, "_EndObjects": [{"template": "Templates/End"}])",
         {{"Start", {1, 2, 10}}, {"End", {1, 2, 25}}}, 43},
        {"unset templates place nothing but still advance the depth",
         R"("_MiddleLists": [{"_MiddleObjects": [null, {"template": "Templates/A"}]}])",
         {{"A", {0, 0, 30}}}, 70},
        {"an empty random list leaves gaps; an empty plain list and a count of 0 add no slot",
         R"("_StartObject": {"template": "Templates/Start"},
            "_MiddleLists": [{"UseRandomMiddle": true, "_MiddleRandomObjectsCount": 2, "_MiddleObjects": []},
                             {"_MiddleObjects": []},
                             {"UseRandomMiddle": true, "_MiddleRandomObjectsCount": 0,
                              "_MiddleObjects": [{"template": "Templates/B"}]},
                             {"_MiddleObjects": [{"template": "Templates/A"}]}],
            "_EndObject": {"template": "Templates/End"})",
         {{"Start", {1, 2, 10}}, {"A", {0, 0, 45}}, {"End", {1, 2, 75}}}, 93},
        {"a negative count fills no slot",
         R"("_MiddleLists": [{"UseRandomMiddle": true, "_MiddleRandomObjectsCount": -3,
                              "_MiddleObjects": [{"template": "Templates/B"}]},
                             {"_MiddleObjects": [{"template": "Templates/A"}]}])",
         {{"A", {0, 0, 20}}}, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LevelGame g;
        g.level("Level1", c.fields);
        g.boot();
        EXPECT_EQ(g.placed(), c.expected);
        EXPECT_FLOAT_EQ(g.manager().currentLevel()->startZ(), c.endZ);
    }
}

TEST(Levels, ARandomListMakesAnIndependentPickForEverySlot) {
    LevelGame g;
    g.level("Level1", R"("_MiddleLists": [{"UseRandomMiddle": true, "_MiddleRandomObjectsCount": 12,
        "_MiddleObjects": [{"template": "Templates/A"}, {"template": "Templates/B"}]}])");
    g.boot();
    const auto placed = g.placed();
    ASSERT_EQ(placed.size(), 12u);
    int a = 0;
    // Start and end are unset, so the roots are exactly the picks. A single pick reused for the
    // whole list would give 0 or 12, which the bounds below rule out.
    for (auto& p : placed) a += p.name == "A";
    EXPECT_GT(a, 0) << "twelve picks of two candidates: both appear (the seeded generator repeats this)";
    EXPECT_LT(a, 12);
}

TEST(Levels, TheLevelNumberPicksItsPositionInTheSortedListAndRepeats) {
    // Sorted by LevelNumber the list is B_One, C_Two, A_Five, and a stored n picks position (n -
    // 1) mod 3. So 3 gives A_Five although its own number is 5, and 7 gives position 0 again.
    struct Case {
        int stored;
        const char* expected;
    } cases[] = {{1, "B_One"}, {2, "C_Two"}, {3, "A_Five"}, {4, "B_One"}, {6, "A_Five"}, {7, "B_One"}};
    for (const auto& c : cases) {
        SCOPED_TRACE("stored level " + std::to_string(c.stored));
        LevelGame g;
        // Named against their numbers, so that the folder's name order is not the level order.
        g.example("A_Five", 5);
        g.example("B_One", 1);
        g.example("C_Two", 2);
        g.boot(c.stored);
        EXPECT_EQ(g.built(), c.expected);
    }
}

TEST(Levels, AStoredLevelBelowOneBuildsTheFirstWithAWarning) {
    for (int stored : {0, -7}) {
        LevelGame g;
        g.example("Level1", 1);
        g.example("Level2", 2);
        engine::LogCapture log;
        g.boot(stored);
        EXPECT_EQ(g.built(), "Level1");
        EXPECT_TRUE(log.contains("the stored level " + std::to_string(stored) + " is not a level number (1 to 1000000); playing level 1"));
    }
}

TEST(Levels, EveryBuildStartsAfresh) {
    LevelGame g;
    g.example();
    g.boot();
    g.run.engine().loadScene("Main");
    g.run.engine().step(0.02);
    EXPECT_EQ(g.placed().size(), 4u) << "the reloaded scene has its own copy of the level";
    // Carrying on from the first build's 113 would put End at 198.
    EXPECT_FLOAT_EQ(g.placed()[3].position.z, 95);
}

TEST(Levels, AnEmptyLevelsFolderStopsStartUpNamingTheFolder) {
    LevelGame g;
    // The folder holds an asset of another type, which is skipped, so the number of levels is
    // still zero.
    g.run.content.write("Resources/Levels/Notes", R"({"type": "AppData"})");
    engine::LogCapture log;
    try {
        g.boot();
        FAIL() << "booted without levels";
    } catch (const engine::Error& e) {
        EXPECT_THAT(e.what(), HasSubstr("Resources/Levels: no level asset (type LevelCreator) in the resource folder \"Levels\""));
    }
    EXPECT_TRUE(log.contains("Resources/Levels/Notes.json is a AppData, not a level; skipped"));
}

TEST(Levels, AMistypedMiddleListNamesTheFileAndPlace) {
    LevelGame g;
    // The final s of the field name is left out; ignoring the unknown field would quietly give a
    // list with no segments.
    g.level("Level1", R"("_MiddleLists": [{"_MiddleObject": []}])");
    try {
        g.boot();
        FAIL() << "loaded";
    } catch (const engine::Error& e) {
        EXPECT_THAT(e.what(), HasSubstr("Resources/Levels/Level1.json: /fields/_MiddleLists/0/_MiddleObject: unknown field"));
    }
}

// Segment templates wait for their level: a fault inside one stops the build of the level that
// needs it, naming the template's file and place, before anything of that level is placed; a
// path to no file still stops start-up at the level's own file.
TEST(Levels, ASegmentTemplateIsBuiltWhenItsLevelIsFirstBuilt) {
    {
        LevelGame g;
        g.example("Level1", 1);
        // The JSON is well formed and its path resolves, so the fault shows only when the template
        // itself is built.
        g.run.content.write("Templates/Bad", R"({"name": "Bad", "components": [{"type": "Drawable", "fields": {"mesh": "Cone"}}]})");
        g.level("Level2", R"("LevelNumber": 2, "_StartObject": {"template": "Templates/Start"},
            "_MiddleLists": [{"_MiddleObjects": [{"template": "Templates/Bad"}]}])");
        g.boot(1);
        EXPECT_EQ(g.built(), "Level1");
        // levels() is in number order, so index 1 is level 2.
        const LevelCreator* second = g.manager().levels().at(1);
        EXPECT_TRUE(second->MiddleLists_.at(0).MiddleObjects_.at(0).assigned());
        EXPECT_FALSE(second->MiddleLists_.at(0).MiddleObjects_.at(0).built()) << "level 2 is not played yet";
        EXPECT_FALSE(second->StartObject_.built()) << "shared with level 1, but through a reference of its own";

        game::AppData::User()->Level.Value(2);  // as a won level 1 moves on
        try {
            g.run.engine().loadScene("Main");
            g.run.engine().step(0.02);
            FAIL() << "level 2 built with a bad template";
        } catch (const engine::Error& e) {
            EXPECT_THAT(e.file(), HasSubstr("Templates/Bad.json"));
            EXPECT_EQ(e.place(), "/components/0/fields/mesh");
        }
        // Start comes before the bad segment, so its absence shows that the templates are all
        // built before the first is placed.
        for (const Placed& p : g.placed()) EXPECT_NE(p.name, "Start") << "nothing of level 2 is placed";
    }

    LevelGame missing;
    missing.example("Level1", 1);
    missing.level("Level2", R"("LevelNumber": 2, "_EndObject": {"template": "Templates/Nope"})");
    try {
        // Level 1 is the one to play, yet the path in level 2 is checked too.
        missing.boot(1);
        FAIL() << "booted with a level naming no template";
    } catch (const engine::Error& e) {
        EXPECT_THAT(e.what(), HasSubstr("Level2.json: /fields/_EndObject: no template \"Templates/Nope\""));
    }
}

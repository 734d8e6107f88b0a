/*
 * Checks where Row and Column put their children, first through a table of cases run in play and
 * then through hand-written steps for play mode, edit mode and a set-up error. A table entry is
 * turned into a canvas, a box and its children by build(); two engine steps then run the layout,
 * and the anchored positions, scaled sizes and anchors are compared with the entry. Both fixtures
 * reset the global application state and register the game's types before their engine member
 * exists, and reset again at the end, since one test turns the play setting off.
 */
#include <gtest/gtest.h>

#include <optional>

#include "engine/core/Application.h"
#include "engine/core/Error.h"
#include "engine/runtime/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSubsystem.h"
#include "game/GameModule.h"
#include "game/ui/FlexLayout.h"
#include "tests/support/TempContent.h"

using namespace game;
using engine::UiRect;
using engine::Vec2;

namespace {

struct Child {
    // An entry such as {50, 2} means a size of 50 with flex 2, and {50} leaves flex at -1 and the
    // child active.
    float main;     // size along the container's main axis
    // Zero is not the same as -1: the child then does get an Expanded component, with flex 0, and
    // the RowFlexZeroIsFixed entry expects it to keep its own size.
    int flex = -1;  // -1: no Expanded component
    bool active = true;
};

struct Case {
    const char* name;
    bool row;
    MainAxisAlignment main;
    CrossAxisAlignment cross;
    VerticalDirection vertical;
    // The scale is applied to the box on its cross axis alone; the main axis keeps scale 1, so
    // main positions and sizes need no conversion.
    float containerMain, containerCross, containerCrossScale;
    std::vector<Child> children;
    // Offsets are measured from the anchor, with y growing upward. RowEnd anchors at the right
    // edge, so three children of 50 read -100, -50, 0, while ColumnStart anchors at the top and
    // reads 0, -50, -100.
    std::vector<float> positions;  // main-axis anchored positions, by child index (inactive ones left out)
    std::vector<float> sizes;      // main-axis sizes; empty: as given
    // A single value suffices because the layout is expected to give anchorMin, anchorMax and
    // pivot the same point. With no active child it is not read.
    Vec2 firstAnchor;              // the first active child's anchors and pivot
    // Compared with size times the child's local scale, so a box 200 across with cross scale 2
    // expects 400. Left empty, the cross size is not checked.
    std::optional<float> crossSize;  // every child's cross size, when stretched
};

constexpr auto Down = VerticalDirection::Down;
constexpr auto Up = VerticalDirection::Up;
constexpr auto CCenter = CrossAxisAlignment::Center;

// F is the free space, 300 - 3 * 50. Center starts at F/2 = 75; SpaceBetween leaves gaps of F/2 =
// 75; SpaceAround gives F/3 = 50 per child, half of it in front, so 25, 125, 225; SpaceEvenly uses
// F/4 = 37.5. In RowFlex the fixed child leaves 250 for three flex shares, hence 83.33 and 166.67.
// When 160 must fit in 100, F is -60 and a centred block starts at -30; a flex child facing
// negative space gets size 0.
const Case kCases[] = {
    // A row 300 wide, three children 50 wide: F = 150.
    {"RowStart", true, MainAxisAlignment::Start, CCenter, Down, 300, 100, 1, {{50}, {50}, {50}}, {0, 50, 100}, {}, {0, 0.5f}, {}},
    {"RowEnd", true, MainAxisAlignment::End, CCenter, Down, 300, 100, 1, {{50}, {50}, {50}}, {-100, -50, 0}, {}, {1, 0.5f}, {}},
    {"RowCenter", true, MainAxisAlignment::Center, CCenter, Down, 300, 100, 1, {{50}, {50}, {50}}, {75, 125, 175}, {}, {0, 0.5f}, {}},
    {"RowSpaceBetween", true, MainAxisAlignment::SpaceBetween, CCenter, Down, 300, 100, 1, {{50}, {50}, {50}}, {0, 125, 250}, {}, {0, 0.5f}, {}},
    {"RowSpaceAround", true, MainAxisAlignment::SpaceAround, CCenter, Down, 300, 100, 1, {{50}, {50}, {50}}, {25, 125, 225}, {}, {0, 0.5f}, {}},
    {"RowSpaceEvenly", true, MainAxisAlignment::SpaceEvenly, CCenter, Down, 300, 100, 1, {{50}, {50}, {50}}, {37.5f, 125, 212.5f}, {}, {0, 0.5f}, {}},
    {"RowFlex", true, MainAxisAlignment::Center, CCenter, Down, 300, 100, 1, {{50}, {50, 1}, {50, 2}}, {0, 50, 133.33333f}, {50, 83.33333f, 166.66667f}, {0, 0.5f}, {}},
    {"RowFlexZeroIsFixed", true, MainAxisAlignment::Start, CCenter, Down, 300, 100, 1, {{50, 0}, {50, 1}}, {0, 50}, {50, 250}, {0, 0.5f}, {}},
    {"RowFlexWithEndStartsFromTheStartReversed", true, MainAxisAlignment::End, CCenter, Down, 300, 100, 1, {{50}, {50, 1}}, {250, 0}, {50, 250}, {0, 0.5f}, {}},
    {"RowCrossStartHangsFromTheTop", true, MainAxisAlignment::Start, CrossAxisAlignment::Start, Down, 300, 100, 1, {{50}}, {0}, {}, {0, 1}, {}},
    {"RowCrossEndSitsOnTheBottom", true, MainAxisAlignment::Start, CrossAxisAlignment::End, Down, 300, 100, 1, {{50}}, {0}, {}, {0, 0}, {}},
    {"RowUpReverses", true, MainAxisAlignment::Start, CCenter, Up, 300, 100, 1, {{50}, {50}, {50}}, {100, 50, 0}, {}, {0, 0.5f}, {}},
    {"RowEndUpPacksFirstAtTheEnd", true, MainAxisAlignment::End, CCenter, Up, 300, 100, 1, {{50}, {50}, {50}}, {0, -50, -100}, {}, {1, 0.5f}, {}},
    {"OneChildSpaceBetweenAtStart", true, MainAxisAlignment::SpaceBetween, CCenter, Down, 300, 100, 1, {{50}}, {0}, {}, {0, 0.5f}, {}},
    {"OneChildSpaceAroundCentred", true, MainAxisAlignment::SpaceAround, CCenter, Down, 300, 100, 1, {{50}}, {125}, {}, {0, 0.5f}, {}},
    {"OneChildSpaceEvenlyCentred", true, MainAxisAlignment::SpaceEvenly, CCenter, Down, 300, 100, 1, {{50}}, {125}, {}, {0, 0.5f}, {}},
    {"OverflowCentresTheBlock", true, MainAxisAlignment::Center, CCenter, Down, 100, 100, 1, {{80}, {80}}, {-30, 50}, {}, {0, 0.5f}, {}},
    {"OverflowFlexZeroSize", true, MainAxisAlignment::Start, CCenter, Down, 100, 100, 1, {{150}, {50, 1}}, {0, 150}, {150, 0}, {0, 0.5f}, {}},
    {"InactiveChildSkipped", true, MainAxisAlignment::Start, CCenter, Down, 300, 100, 1, {{50}, {50, -1, false}, {50}}, {0, 50}, {}, {0, 0.5f}, {}},
    {"NoChildren", true, MainAxisAlignment::SpaceBetween, CCenter, Down, 300, 100, 1, {}, {}, {}, {0, 0}, {}},
    // A column 300 high: positions grow downward.
    {"ColumnStart", false, MainAxisAlignment::Start, CCenter, Down, 300, 100, 1, {{50}, {50}, {50}}, {0, -50, -100}, {}, {0.5f, 1}, {}},
    {"ColumnCenter", false, MainAxisAlignment::Center, CCenter, Down, 300, 100, 1, {{50}, {50}, {50}}, {-75, -125, -175}, {}, {0.5f, 1}, {}},
    {"ColumnEnd", false, MainAxisAlignment::End, CCenter, Down, 300, 100, 1, {{50}, {50}, {50}}, {100, 50, 0}, {}, {0.5f, 0}, {}},
    {"ColumnSpaceEvenly", false, MainAxisAlignment::SpaceEvenly, CCenter, Down, 300, 100, 1, {{50}, {50}, {50}}, {-37.5f, -125, -212.5f}, {}, {0.5f, 1}, {}},
    {"ColumnCrossStartHangsFromTheLeft", false, MainAxisAlignment::Start, CrossAxisAlignment::Start, Down, 300, 100, 1, {{50}}, {0}, {}, {0, 1}, {}},
    {"ColumnFlex", false, MainAxisAlignment::Start, CCenter, Down, 300, 100, 1, {{100}, {50, 1}}, {0, -100}, {100, 200}, {0.5f, 1}, {}},
    // Stretch: a column 200 wide makes every child 200 wide, centred; with x scale 2, 400.
    {"ColumnStretch", false, MainAxisAlignment::Start, CrossAxisAlignment::Stretch, Down, 300, 200, 1, {{50}, {50}}, {0, -50}, {}, {0.5f, 1}, 200},
    {"ColumnStretchScaled", false, MainAxisAlignment::Start, CrossAxisAlignment::Stretch, Down, 300, 200, 2, {{50}, {50}}, {0, -50}, {}, {0.5f, 1}, 400},
    {"RowStretch", true, MainAxisAlignment::Start, CrossAxisAlignment::Stretch, Down, 300, 80, 1, {{50}, {50}}, {0, 50}, {}, {0, 0.5f}, 80},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of its raw bytes.
void PrintTo(const Case& k, std::ostream* os) { *os << k.name; }

}  // namespace

class FlexLayout : public ::testing::TestWithParam<Case> {
protected:
    // Members are initialised in declaration order, so this comma expression resets and registers
    // before the engine below is built. The value itself is just true; the side effects are what
    // count.
    bool registered = (engine::Application::reset(), game::registerGameModule(), true);
    // Declared before the engine, which takes its directory; destruction runs in reverse, so the
    // directory outlives the engine.
    TempContent content;
    engine::Engine engine{engine::EngineOptions{content.dir()}};
    engine::Scene& scene = engine.createScene("Test");
    // The body runs before the members are destroyed, so the reset happens while the engine still
    // exists.
    ~FlexLayout() override { engine::Application::reset(); }

    // Fills `children` with the active children alone, in creation order, so that its indices line
    // up with the case's positions and sizes.
    RenderBox* build(const Case& k, std::vector<UiRect*>& children) {
        engine::SceneObject* canvas = engine.createObject("Canvas");
        canvas->addComponent<UiRect>();
        canvas->addComponent<engine::Canvas>();
        engine::SceneObject* box = engine.createObject("Box", canvas);
        auto* rt = box->addComponent<UiRect>();
        // The main size goes to x for a row and to y for a column, so one table format serves both
        // directions.
        rt->setSizeDelta(k.row ? Vec2(k.containerMain, k.containerCross) : Vec2(k.containerCross, k.containerMain));
        box->setLocalScale(k.row ? engine::Vec3(1, k.containerCrossScale, 1) : engine::Vec3(k.containerCrossScale, 1, 1));
        // Row* and Column* have no common type for the conditional operator; casting one branch to
        // the shared base lets the other convert to it.
        RenderBox* layout = k.row ? static_cast<RenderBox*>(box->addComponent<Row>()) : box->addComponent<Column>();
        layout->setAlignment(k.main, k.cross, k.vertical);
        for (std::size_t i = 0; i < k.children.size(); ++i) {
            const Child& c = k.children[i];
            engine::SceneObject* o = engine.createObject("Child" + std::to_string(i), box);
            auto* crt = o->addComponent<UiRect>();
            // Children start anchored and pivoted off-centre, so the layout has to set all it owns.
            crt->anchorMin = crt->anchorMax = {0.2f, 0.7f};
            crt->pivot = {0.9f, 0.1f};
            // The cross size of 30 differs from the stretched sizes in the table, 80, 200 and 400,
            // so a stretch that did nothing would be noticed.
            crt->setSizeDelta(k.row ? Vec2(c.main, 30) : Vec2(30, c.main));
            // The non-zero start on both axes makes the later check for a cross offset of 0
            // meaningful.
            crt->setAnchoredPosition({7, 9});
            if (c.flex >= 0) o->addComponent<Expanded>()->setFlex(c.flex);
            // An inactive child stays under the box, so the layout meets it and has to leave no
            // gap for it.
            if (!c.active) o->setActive(false);
            else children.push_back(crt);
        }
        return layout;
    }
};

TEST_P(FlexLayout, PlacesChildrenAlongTheMainAxis) {
    const Case& k = GetParam();
    std::vector<UiRect*> children;
    build(k, children);
    engine.step(0.02);  // start collects, the frame update lays out
    engine.step(0.02);
    // Has to stop the test on a mismatch, because the loop indexes k.positions with the same
    // counter.
    ASSERT_EQ(children.size(), k.positions.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        const UiRect* c = children[i];
        const Vec2 p = c->anchoredPosition();
        // The layout may reach a size through the rectangle or through its scale; the product
        // covers both.
        const Vec2 size = c->size() * c->localScale();
        // The tolerance allows for thirds such as 133.33333, which a float can't hold exactly.
        EXPECT_NEAR(k.row ? p.x : p.y, k.positions[i], 1e-3) << "child " << i;
        // Cross alignment is expressed through anchor and pivot, so the offset is 0 in each case:
        // RowCrossStartHangsFromTheTop, for instance, differs from the centred rows by its anchor
        // y of 1.
        EXPECT_FLOAT_EQ(k.row ? p.y : p.x, 0) << "child " << i;
        if (!k.sizes.empty()) {
            EXPECT_NEAR(k.row ? size.x : size.y, k.sizes[i], 1e-3) << "child " << i;
        }
        if (k.crossSize) {
            EXPECT_NEAR(k.row ? size.y : size.x, *k.crossSize, 1e-3) << "child " << i;
        }
    }
    // The NoChildren case gets here with an empty list and passes by having laid out nothing
    // without failing.
    if (!children.empty()) {
        EXPECT_EQ(children[0]->anchorMin, k.firstAnchor);
        EXPECT_EQ(children[0]->anchorMax, k.firstAnchor);
        EXPECT_EQ(children[0]->pivot, k.firstAnchor);
    }
}

// The name function turns the case names into test name suffixes; GoogleTest needs them unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FlexLayout, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

class FlexLayoutModes : public ::testing::Test {
protected:
    bool registered = (engine::Application::reset(), game::registerGameModule(), true);
    TempContent content;
    engine::Engine engine{engine::EngineOptions{content.dir()}};
    engine::Scene& scene = engine.createScene("Test");
    ~FlexLayoutModes() override { engine::Application::reset(); }

    engine::SceneObject* box(bool row) {
        engine::SceneObject* o = engine.createObject(row ? "Row" : "Column");
        o->addComponent<UiRect>()->setSizeDelta({300, 300});
        if (row) o->addComponent<Row>();
        else o->addComponent<Column>();
        return o;
    }
    // A child of 50 by 50 in a box of 300 by 300 makes the second child of a start-aligned row
    // land at x = 50.
    UiRect* child(engine::SceneObject* parent, const std::string& name) {
        auto* rt = engine.createObject(name, parent)->addComponent<UiRect>();
        rt->setSizeDelta({50, 50});
        return rt;
    }
};

TEST_F(FlexLayoutModes, InPlayTheChildrenStayAsCollectedBeforeTheFirstFrame) {
    engine::SceneObject* row = box(true);
    child(row, "A");
    // The first step collects the children, so one created after it comes too late for this
    // layout.
    engine.step(0.02);
    UiRect* late = child(row, "Late");
    // A layout pass would put the child at 50 behind A, so a surviving 999 proves that it was left
    // alone.
    late->setAnchoredPosition({999, 0});
    engine.step(0.02);
    EXPECT_FLOAT_EQ(late->anchoredPosition().x, 999) << "a child added in play is not laid out";
    EXPECT_EQ(late->driven(), nullptr) << "no marks in play";
}

TEST_F(FlexLayoutModes, EditModeRecollectsEveryPassAndMarksDrivenProperties) {
    // Set before the objects are created, so that they live in edit mode from the start. The
    // fixture's destructor undoes this global change.
    engine::Application::settings().isPlaying = false;
    engine::SceneObject* row = box(true);
    engine::SceneObject* column = box(false);
    column->getComponent<Column>()->setAlignment(MainAxisAlignment::Start, CrossAxisAlignment::Stretch);
    child(row, "A");
    UiRect* c = child(column, "C");
    engine::runEditModePass(*row);
    engine::runEditModePass(*column);
    // Added after the row has had a pass, so the next pass finds it just by collecting again.
    UiRect* b = child(row, "B");
    engine::runEditModePass(*row);
    EXPECT_FLOAT_EQ(b->anchoredPosition().x, 50) << "the force path collects new children at once";
    // Stops here on null, since the lines below dereference the result.
    ASSERT_NE(b->driven(), nullptr);
    EXPECT_EQ(b->driven()->driver.get(), row->getComponent<Row>()) << "a row names itself";
    // With neither flex nor stretch the layout owns anchors, pivot and position but not the size,
    // so no SizeDelta name may appear in the list.
    EXPECT_EQ(engine::drivenPropertyNames(b->driven()->properties),
              (std::vector<std::string>{"AnchoredPositionX", "AnchoredPositionY", "AnchorMinX", "AnchorMinY",
                                        "AnchorMaxX", "AnchorMaxY", "PivotX", "PivotY"}));
    ASSERT_NE(c->driven(), nullptr);
    EXPECT_EQ(c->driven()->driver.get(), nullptr) << "a column names no driver";
    EXPECT_TRUE(engine::hasAny(c->driven()->properties, engine::DrivenProperties::SizeDeltaX))
        << "a stretched column drives its children's width";
    // The height stays with the child: stretching acts on a column's cross axis, which is x.
    EXPECT_FALSE(engine::hasAny(c->driven()->properties, engine::DrivenProperties::SizeDeltaY));
}

TEST_F(FlexLayoutModes, AChildThatIsNotAUiRectangleIsASetUpError) {
    engine::SceneObject* row = box(true);
    engine.createObject("Plain", row);
    try {
        // Init is called directly, so the error reaches this try block without passing through an
        // engine step.
        row->getComponent<Row>()->Init();
        ADD_FAILURE() << "collected a child without a rectangle";
    } catch (const engine::Error& e) {
        // The message has to carry the child's full path, so that whoever set up the scene can
        // find the object.
        EXPECT_NE(std::string(e.what()).find("/Row/Plain"), std::string::npos) << e.what();
    }
}

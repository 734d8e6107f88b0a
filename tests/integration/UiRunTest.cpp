// The real binary, headless, with scripted pointer input: taps go through the input path, the UI's
// hit testing and the button's callback list, at any screen size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/support/RunProgram.h"
#include "tests/support/TempContent.h"

namespace {

using Json = nlohmann::json;
const std::string kGame = TEST_BIN_DIR "/game";

// A button in the lower half of a portrait canvas; a click hides "Target".
void writeContent(const TempContent& c) {
    c.write("Project", R"({"productName": "SatchelUiTest", "scenes": ["Ui"], "developmentBuild": true})");
    c.write("Resources/SatchelStorage", R"({"type": "Storage", "fields": {"_assets": []}})");
    // The canvas root spans the screen, so at 1080x1920 the button covers x 340 to 740 (540 ± 200)
    // and y 100 to 300, counted from the bottom edge. The label stretches over the whole button,
    // and its raycastTarget is off so that the tap is left to the button. The onClick target must
    // match the id "target", not the name.
    c.write("Scenes/Ui", R"({"objects": [
      {"id": "target", "name": "Target"},
      {"id": "canvas", "name": "Canvas", "components": [{"type": "UiRect"}, {"type": "Canvas"}],
       "children": [
         {"id": "button", "name": "Button", "components": [
            {"type": "UiRect", "fields": {"anchorMin": [0.5, 0], "anchorMax": [0.5, 0],
                                          "offsetMin": [-200, 100], "offsetMax": [200, 300]}},
            {"type": "Image", "fields": {"color": [0.2, 0.6, 1], "cornerRadius": 40}},
            {"type": "Clickable", "fields": {"onClick": [
               {"target": {"object": "target"}, "method": "SetActive", "arg": false}]}}],
          "children": [
            {"name": "Label", "components": [
               {"type": "UiRect", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1]}},
               {"type": "Text", "fields": {"text": "Tap to <b>play</b>", "fontSize": 60, "alignment": "Center", "raycastTarget": false}}]}]}]}]})");
}

// Returns a discarded value, not an exception, when the dump does not parse, so the caller has to
// check is_object() before reading it. The run is checked with EXPECT because ASSERT cannot be
// used in a function that returns a value.
Json run(const TempContent& c, const std::string& screen, const std::string& input) {
    c.writeRaw("input.json", input);
    const std::string dump = c.file("dump.json");
    const ProgramResult r = runProgram(kGame, {"--headless", "--quiet", "--content", c.dir(), "--prefs",
                                               c.file("prefs.sqlite"), "--frames", "20", "--screen", screen,
                                               "--input", c.file("input.json"), "--dump", dump});
    EXPECT_TRUE(r.exited && r.exitCode == 0) << r.err;
    std::ifstream in(dump);
    std::stringstream s;
    s << in.rdbuf();
    return Json::parse(s.str(), nullptr, false);
}

// The pointer points into `dump`, which must outlive it; null means that no object in the first
// scene has this path.
const Json* objectAt(const Json& dump, const std::string& path) {
    for (const Json& o : dump["scenes"][0]["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

}  // namespace

TEST(UiRun, ScriptedTapsClickTheButtonAtAnyScreenSize) {
    TempContent c;
    writeContent(c);
    struct Case {
        std::string screen;
        float x, y;  // the tap, in that screen's pixels
        bool clicked;
    } cases[] = {{"1080x1920", 540, 200, true},  {"540x960", 270, 100, true}, {"1080x1920", 540, 600, false},
                 {"1080x1920", 345, 105, false}};  // the last one: in the rounded corner's cut
    for (const Case& k : cases) {
        const std::string at = "[" + std::to_string(k.x) + ", " + std::to_string(k.y) + "]";
        const Json dump = run(c, k.screen, R"([{"t": 0.05, "pointer": "down", "at": )" + at +
                                               R"(}, {"t": 0.1, "pointer": "up", "at": )" + at + "}]");
        ASSERT_TRUE(dump.is_object()) << k.screen;
        const Json* target = objectAt(dump, "/Target");
        ASSERT_NE(target, nullptr);
        // The click calls SetActive(false), so a hit leaves the target inactive and a miss leaves
        // it active.
        EXPECT_EQ((*target)["activeSelf"], !k.clicked) << k.screen << " " << at;
        EXPECT_EQ(dump["subsystems"]["ui"]["clicks"], k.clicked ? 1 : 0) << k.screen << " " << at;
        const Json* label = objectAt(dump, "/Canvas/Button/Label");
        ASSERT_NE(label, nullptr);
        for (const Json& comp : (*label)["components"])
            if (comp["type"] == "Text") {
                // The tags are markup, so the state holds the text without them.
                EXPECT_EQ(comp["state"]["text"], "Tap to play");
            }
    }
}

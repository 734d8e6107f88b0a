/*
 * Checks that unusable content files are refused with an Error naming the file, the place and the
 * reason, and that good ones load and bind. Tests write JSON into a temporary folder, load it
 * through the engine, and compare the caught message with the expected text. The place is a line
 * and column when the text itself cannot be taken, and a JSON pointer when a key or value inside
 * it is wrong. Where a load throws nothing, the helpers yield "(no error)", so a missing refusal
 * shows up as a text mismatch.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>

#include "engine/EngineModule.h"
#include "engine/data/FileText.h"
#include "engine/data/JsonText.h"
#include "engine/runtime/Project.h"
#include "engine/runtime/Engine.h"
#include "engine/vars/SharedVariable.h"
#include "tests/support/Recorder.h"
#include "tests/support/TempContent.h"

using namespace engine;

// Shared by the plain tests and, through inheritance, by the parameterised ones, so each test
// starts with its own folder and engine.
class DataLoad : public ::testing::Test {
protected:
    // Runs after the members below are constructed, so the engine already exists when the types
    // are registered. That is early enough because the tests load their files later, in their
    // bodies.
    void SetUp() override {
        registerEngineTypes();
        Recorder::registerType();
        // Target of the callback bindings in the scenes below; its starting value of 3 is what the
        // sums in the binding test build on.
        content.write("Variables/Count", R"({"type": "SharedInt", "fields": {"initialValue": 3}})");
    }
    // Puts the text in Scenes/Bad, loads it and returns the message. Only Error is caught; another
    // kind of exception escapes and fails the test.
    std::string loadError(const std::string& sceneText) {
        content.write("Scenes/Bad", sceneText);
        try {
            engine.loadSceneNow("Bad");
        } catch (const Error& e) {
            return e.what();
        }
        return "(no error)";
    }
    // Declared before the engine, which takes this folder's path in its constructor.
    TempContent content;
    Engine engine{EngineOptions{content.dir()}};
};

TEST_F(DataLoad, EveryBadValueIsNamedByFileAndPointer) {
    // The prefix each expected message starts with; what follows is a pointer or a line and
    // column.
    const std::string file = content.dir() + "/Scenes/Bad.json: ";
    struct Case {
        const char* text;
        std::string expected;
    };
    // The first case shows how columns count: from 1, up to the offending character. In that text
    // the comma after "A" is column 27, and column 28 is the closing brace, found where another
    // key should start. In the pointers, list positions count from 0, so /objects/1 is the second
    // object.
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
        // One engine takes the cases in turn, so a refused scene must leave it able to load the
        // next.
        const std::string got = loadError(c.text);
        // rfind with position 0 can match only at the start, so this is a prefix test. It lets a
        // message carry on after the expected part, as the malformed JSON one may with further
        // parser detail.
        EXPECT_EQ(got.rfind(c.expected, 0), 0u) << "got:      " << got << "\nexpected: " << c.expected;
    }
}

TEST_F(DataLoad, AssetErrorsNameTheAssetFile) {
    content.write("Variables/Wrong", R"({"type": "SharedInt", "fields": {"initialValue": "three"}})");
    // 4294967296 is 2 to the power 32, while the largest signed 32-bit integer is 2147483647. It
    // is a valid whole number in JSON, so the refusal has to come from the range check.
    content.write("Variables/Huge", R"({"type": "SharedInt", "fields": {"initialValue": 4294967296}})");
    content.write("Variables/Typo", R"({"type": "SharedInteger"})");
    // An object reference where a number belongs: the field's type decides what is accepted.
    content.write("Variables/Ref", R"({"type": "SharedInt", "fields": {"initialValue": {"object": "a"}}})");
    // Loads by path without naming a type, so the type comes from the file alone.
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
    // Nothing was written under this name, so the message still gives the full path that was
    // looked for.
    EXPECT_EQ(message("Variables/Nothing"), content.dir() + "/Variables/Nothing.json: file not found");
    EXPECT_NE(message("Variables/Ref").find("expected a whole number"), std::string::npos);
}

TEST_F(DataLoad, AssetsAreSharedAndCallbackListsBindWithStaticArguments) {
    // The first two entries are identical on purpose: both must be kept and both must run. The
    // third targets the object itself, with no component named, and refers to the id "a", not to
    // the name "A".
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
    // Must be the same instance the callbacks were bound to; with a separate copy the sum below
    // would not show up here.
    auto* count = engine.assets().load<SharedInt>("Variables/Count");
    EXPECT_EQ(count->Value(), 3);
    // Runs the entries with the arguments fixed in the file: 3 + 2 + 2 gives 7, then
    // SetActive(false) turns the object off. The Recorder is disabled, which does not stop its
    // list from being invoked.
    r->onPing.invoke();
    EXPECT_EQ(count->Value(), 7);
    EXPECT_FALSE(a->activeSelf());
    // A second load, this time without a type, returns the same pointer.
    EXPECT_EQ(engine.assets().load("Variables/Count"), count);
}

// Whatever makes a file unusable is a load error that names the file and the place; pointers are
// escaped the same way on every path that reports one.
struct ParseFailureCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    // Found by GoogleTest through argument-dependent lookup, so a failure prints the case name in
    // place of the raw bytes of the struct.
    friend void PrintTo(const ParseFailureCase& c, std::ostream* os) { *os << c.name; }
    const char* path;  // under the content folder, without ".json"
    // A std::string and not a C string, because some cases hold NUL bytes. Those are built with an
    // explicit length or by appending the byte, since a plain literal would be cut at the first
    // one.
    std::string text;
    std::string expected;  // the message after "<file>: "
};

// DataLoad already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ParseFailures : public DataLoad, public ::testing::WithParamInterface<ParseFailureCase> {};

TEST_P(ParseFailures, NameTheFileAndThePlace) {
    const ParseFailureCase& c = GetParam();
    content.write(c.path, c.text);
    std::string got = "(no error)";
    try {
        // The path chooses the loader: "Project" is read from the content folder, "Scenes/Big"
        // becomes the scene name "Big" once its seven-character prefix is cut, and the rest load
        // as assets.
        const std::string path = c.path;
        if (path == "Project") (void)ProjectSettings::read(content.dir());
        else if (path.rfind("Scenes/", 0) == 0) engine.loadSceneNow(path.substr(7));
        else engine.assets().load(path);
    } catch (const Error& e) {
        got = e.what();
    }
    // The whole message must match here, not just its beginning.
    EXPECT_EQ(got, content.dir() + "/" + c.path + ".json: " + c.expected);
}

// A depth of 2 gives "[[]]". In the two nesting cases the first bracket is at column 50, inside
// two objects. With limit N, N - 2 arrays reach exactly N levels and fail later as a wrong value;
// with N - 1 the last opening bracket is one level too deep, at column 50 + N - 2.
std::string nestedArrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Number errors point at the first character, sign included, and repeated keys at the second key's
// opening quote. 1e999 does not fit a double, so it is reported by line and column; 1e300 fits a
// double but not a float, so it is reported by pointer, at the field. In pointers "~" is written
// ~0 and "/" is written ~1, which turns the key a/b~c into a~1b~0c, while the quoted key stays as
// it was.
INSTANTIATE_TEST_SUITE_P(
    Files, ParseFailures,
    ::testing::Values(
        ParseFailureCase{"NumberBeyondDoubleInAnAsset", "Variables/Big",
                         R"({"type": "SharedFloat", "fields": {"initialValue": 1e999}})",
                         "line 1, column 52: the number 1e999 is too large for a double"},
        ParseFailureCase{"NegativeNumberBeyondDoubleInAScene", "Scenes/Big",
                         "{\"objects\": [\n  {\"transform\": {\"position\": [0, -1e999, 0]}}]}",
                         "line 2, column 34: the number -1e999 is too large for a double"},
        ParseFailureCase{"NumberBeyondDoubleInTheProject", "Project", R"({"qualityLevel": 1e999})",
                         "line 1, column 18: the number 1e999 is too large for a double"},
        ParseFailureCase{"NumberBeyondFloatInAField", "Variables/Big",
                         R"({"type": "SharedFloat", "fields": {"initialValue": 1e300}})",
                         "/fields/initialValue: the number 1e+300 is too large for a 32-bit float"},
        ParseFailureCase{"KeyTwiceInAnAsset", "Variables/Twice",
                         "{\"type\": \"SharedInt\",\n \"fields\": {\"initialValue\": 1, \"initialValue\": 2}}",
                         "/fields/initialValue: key \"initialValue\" is given twice in one object (again at line 2, "
                         "column 32)"},
        ParseFailureCase{"KeyTwiceInASceneObject", "Scenes/Twice",
                         R"({"objects": [{}, {"children": [{"name": "a", "name": "b"}]}]})",
                         "/objects/1/children/0/name: key \"name\" is given twice in one object (again at line 1, "
                         "column 46)"},
        ParseFailureCase{"KeyTwiceWithPointerCharacters", "Variables/Twice",
                         R"({"type": "SharedInt", "fields": {"a/b~c": 1, "a/b~c": 2}})",
                         "/fields/a~1b~0c: key \"a/b~c\" is given twice in one object (again at line 1, column 46)"},
        ParseFailureCase{"UnknownObjectKeyIsEscaped", "Scenes/Odd", R"({"objects": [{"a/b~c": 1}]})",
                         "/objects/0/a~1b~0c: unknown key \"a/b~c\""},
        // Every key of a record is checked before any of its values is read.
        ParseFailureCase{"UnknownKeyBeforeABadValue", "Scenes/Odd", R"({"objects": [{"name": 5, "nmae": "x"}]})",
                         "/objects/0/nmae: unknown key \"nmae\""},
        ParseFailureCase{"UnknownTransformKey", "Scenes/Odd",
                         R"({"objects": [{"transform": {"position": [0, 1], "rotashun": [0, 0, 0]}}]})",
                         "/objects/0/transform/rotashun: unknown key \"rotashun\""},
        ParseFailureCase{"UnknownComponentKeyBeforeItsType", "Scenes/Odd",
                         R"({"objects": [{"components": [{"type": "Gun", "feilds": {}}]}]})",
                         "/objects/0/components/0/feilds: unknown key \"feilds\""},
        ParseFailureCase{"UnknownFieldIsEscaped", "Variables/Odd", R"({"type": "SharedInt", "fields": {"a/b~c": 1}})",
                         "/fields/a~1b~0c: unknown field \"a/b~c\" for SharedInt"},
        ParseFailureCase{"UnknownProjectKeyIsEscaped", "Project", R"({"a/b": 1})", "/a~1b: unknown key \"a/b\""},
        // The file's two objects count: the arrays may go two levels less deep than the limit.
        ParseFailureCase{"NestedToTheLimit", "Variables/Deep",
                         R"({"type": "SharedInt", "fields": {"initialValue": )" + nestedArrays(kMaxJsonNesting - 2) + "}}",
                         "/fields/initialValue: expected a whole number, got a list"},
        ParseFailureCase{"NestedBeyondTheLimit", "Variables/Deep",
                         R"({"type": "SharedInt", "fields": {"initialValue": )" + nestedArrays(kMaxJsonNesting - 1) + "}}",
                         "line 1, column " + std::to_string(50 + kMaxJsonNesting - 2) + ": arrays and objects nest "
                         "deeper than " + std::to_string(kMaxJsonNesting) + " levels"},
        ParseFailureCase{"TextAfterANulByte", "Variables/Nul",
                         std::string("{\"type\": \"SharedInt\"}\n") + '\0' + " GARBAGE {{{",
                         "line 2, column 1: a NUL byte; a content file is text, with nothing after its end"},
        ParseFailureCase{"Utf16WithByteOrderMark", "Variables/Wide", std::string("\xFF\xFE{\0}\0", 6),
                         "not UTF-8: the file looks like UTF-16; save it as UTF-8"},
        ParseFailureCase{"Utf16WithoutByteOrderMark", "Variables/Wide", std::string("{\0}\0", 4),
                         "not UTF-8: the file looks like UTF-16; save it as UTF-8"}),
    [](const ::testing::TestParamInfo<ParseFailureCase>& row) { return std::string(row.param.name); });

// A file the game cannot read says why: a folder in its place, or no permission to read it.
TEST_F(DataLoad, UnreadableFilesSayTheRealReason) {
    // Writing a file below it makes Folder.json a directory, sitting where the loader expects a
    // file.
    content.write("Variables/Folder.json/inside", "{}");
    content.write("Variables/Locked", R"({"type": "SharedInt"})");
    // Starts empty and is grown to its full size further down.
    content.write("Variables/Huge", "");
    std::filesystem::permissions(content.file("Variables/Locked.json"), std::filesystem::perms::none);
    const bool root = ::geteuid() == 0;  // root reads whatever the mode says
    // An empty reason means the case is skipped, as for the locked file when running as root. The
    // limit is 16 x 1024 x 1024 = 16777216 bytes, so the huge file is one byte over it.
    const std::pair<const char*, std::string> cases[] = {
        {"Variables/Folder", "is a folder, not a file"},
        {"Variables/Missing", "file not found"},
        {"Variables/Locked", root ? "" : "permission denied"},
        {"Variables/Huge", "larger than the 16 MB limit of a content file (it has 16777217 bytes)"},
    };
    // Sparse: refused by its size before a byte of it is read.
    std::filesystem::resize_file(content.file("Variables/Huge.json"), kMaxContentFileBytes + 1);
    for (auto& [path, reason] : cases) {
        if (reason.empty()) continue;
        // Set afresh for each case, so that a message from the previous one cannot pass for this
        // one.
        std::string got = "(no error)";
        try {
            (void)engine.assets().readJson(path);
        } catch (const Error& e) {
            got = e.what();
        }
        EXPECT_EQ(got, content.dir() + "/" + path + ".json: " + reason) << path;
    }
}

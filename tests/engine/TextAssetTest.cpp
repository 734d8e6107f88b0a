/*
 * Checks that a content file with an extension other than JSON loads as a text asset holding its
 * exact contents. It is addressed by its path with the extension, while a JSON asset is addressed
 * without one, so the two can share a name.
 */
#include <gtest/gtest.h>

#include "engine/EngineModule.h"
#include "engine/core/Error.h"
#include "engine/data/TextAsset.h"
#include "engine/runtime/Engine.h"
#include "tests/support/TempContent.h"

using namespace engine;

TEST(TextAssetTest, FilesThatAreNotJsonLoadAsTextByTheirPathWithExtension) {
    registerEngineTypes();
    TempContent content;
    const std::string xml = "<Language ID=\"10\">\n  <Entry key=\"On\">On</Entry>\n</Language>\n";
    content.writeRaw("Localization/English.xml", xml);
    content.write("Localization/English", R"({"type": "SharedInt", "fields": {"initialValue": 3}})");
    Engine engine{EngineOptions{content.dir()}};
    AssetDatabase& db = engine.assets();

    EXPECT_TRUE(db.exists("Localization/English.xml"));
    auto* text = db.load<TextAsset>("Localization/English.xml");
    EXPECT_EQ(text->text(), xml);
    EXPECT_EQ(text->path(), "Localization/English.xml");
    EXPECT_EQ(text->name(), "English");
    // Pointer equality shows that an untyped load returns the object the typed load made.
    EXPECT_EQ(db.load("Localization/English.xml"), text) << "loaded once and shared";
    EXPECT_NE(dynamic_cast<TextAsset*>(db.load("Localization/English")), text)
        << "the JSON file of the same name is its own asset";
    EXPECT_EQ(db.displayFile("Localization/English.xml"), content.dir() + "/Localization/English.xml");

    EXPECT_FALSE(db.exists("Localization/Klingon.xml"));
    // A missing file must throw an Error naming it; a load that returns would reach ADD_FAILURE.
    try {
        db.load("Localization/Klingon.xml");
        ADD_FAILURE() << "a missing file loaded";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("Klingon.xml"), std::string::npos) << e.what();
    }
}

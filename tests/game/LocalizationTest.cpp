/*
 * Feeds the localization manager small XML documents and checks which text a key gives, what is
 * logged and how faulty documents are handled. The Localization fixture writes the documents and a
 * manager asset that lists them in order, sets the device language and boots; the tests then call
 * the static lookup and read the captured log. A lookup tries the current language, then English
 * (10), then gives "Undefined". A table of rows covers documents that are refused whole. The last
 * test needs no booted game: it parses the shipped translations and compares their key sets.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/FileText.h"
#include "engine/text/TextLayout.h"
#include "game/localization/LocalizationManager.h"
#include "game/ui/LocalizedText.h"
#include "tests/support/GameRun.h"

using game::LocalizationManager;

namespace {

const char* kEnglish = R"(<Language ID="10"><T key="Hello">Hello</T><T key="OnlyEnglish">English only</T></Language>)";
// Lacks OnlyEnglish, which forces the fall back, and has a key whose value is present but empty,
// which tells empty from missing.
const char* kPortuguese = R"(<Language ID="28"><T key="Hello">Olá</T><T key="Empty"></T></Language>)";

// A booted game whose localization manager reads the documents given, in order.
class Localization : public ::testing::Test {
protected:
    void boot(const std::vector<std::pair<std::string, std::string>>& docs, int systemLanguage = 10) {
        std::string files;
        for (auto& [name, text] : docs) {
            run.content.writeRaw("Localization/" + name, text);
            // Joins the references with a comma before each but the first. Their order is the
            // order of `docs`, on which the test of duplicate documents relies.
            files += (files.empty() ? "" : ", ") + std::string(R"({"asset": "Localization/)") + name + "\"}";
        }
        run.content.write("AppConfig", R"({"type": "AppConfig", "fields": {"logType": 7}})");
        run.content.write("Localization/Manager",
                          R"({"type": "LocalizationManager", "fields": {"localizationFiles": [)" + files + "]}}");
        run.registry({"AppConfig", "Localization/Manager"});
        // Set before the boot, because the starting language is picked during it.
        engine::Application::settings().systemLanguage = systemLanguage;
        run.boot();
    }
    int warnings() const {
        int n = 0;
        for (auto& l : log.lines()) n += l.severity == engine::LogSeverity::Warning;
        return n;
    }
    GameRun run;
    // Capturing starts with the fixture, ahead of boot(), so start-up messages are included; tests
    // that count only lookup warnings clear it first.
    engine::LogCapture log;
};

TEST_F(Localization, LooksUpTheCurrentLanguageThenEnglishThenUndefined) {
    boot({{"English.xml", kEnglish}, {"Portuguese.xml", kPortuguese}}, 28);
    EXPECT_EQ(LocalizationManager::currentLanguageId(), 28);
    EXPECT_EQ(LocalizationManager::GetText("Hello"), "Olá");

    log.clear();
    // The key "null" is a special case: neither document has it, yet it gives empty text without a
    // warning.
    EXPECT_EQ(LocalizationManager::GetText("null"), "");
    EXPECT_EQ(LocalizationManager::GetText("Empty"), "") << "an empty value is a value: no fall back to English";
    EXPECT_EQ(warnings(), 0);

    EXPECT_EQ(LocalizationManager::GetText("OnlyEnglish"), "English only");
    EXPECT_EQ(warnings(), 1);
    EXPECT_TRUE(log.contains("Key \"OnlyEnglish\" not found  in Language 28"));

    log.clear();
    EXPECT_EQ(LocalizationManager::GetText("Nowhere"), "Undefined");
    EXPECT_EQ(warnings(), 2);
    EXPECT_TRUE(log.contains("Key \"Nowhere\" not found  in Language 10"));
}

// Each says so once, naming the number, its language (or that it names none) and English.
TEST_F(Localization, ADeviceLanguageWithoutDocumentStartsInEnglish) {
    boot({{"English.xml", kEnglish}, {"Portuguese.xml", kPortuguese}}, 40);
    EXPECT_EQ(LocalizationManager::currentLanguageId(), 10);
    EXPECT_EQ(LocalizationManager::GetText("Hello"), "Hello");
    // This one warning comes from the boot. English is already current when Hello is looked up, so
    // the lookup adds none.
    EXPECT_EQ(warnings(), 1);
    EXPECT_TRUE(log.contains("no document for language 40 (Chinese (Simplified)); showing 10 (English) instead"));
}

TEST_F(Localization, ADeviceLanguageNumberOutsideTheListIsNamedAsSuch) {
    boot({{"English.xml", kEnglish}}, 99);
    EXPECT_EQ(LocalizationManager::currentLanguageId(), 10);
    EXPECT_EQ(warnings(), 1);
    EXPECT_TRUE(log.contains("no document for language 99 (not a language number); showing 10 (English) instead"));
}

TEST_F(Localization, WithoutAnyEnglishEveryLookupWarnsTwiceAndIsUndefined) {
    boot({{"Portuguese.xml", kPortuguese}}, 34);
    log.clear();
    // The Portuguese document does hold Hello, but a lookup does not settle for whatever language
    // happens to be loaded.
    EXPECT_EQ(LocalizationManager::GetText("Hello"), "Undefined");
    EXPECT_EQ(warnings(), 2);
    EXPECT_TRUE(log.contains("Language 10 not found"));
}

TEST_F(Localization, FirstEntryAndFirstDocumentWin) {
    // The ID " +10 " is read as 10 despite its spaces and plus sign, so both documents are
    // English. Element names play no part: <a> and <b> compete for the same key.
    boot({{"A.xml", R"(<Language ID=" +10 "><a key="k">first</a><b key="k">second</b></Language>)"},
          {"B.xml", R"(<Language ID="10"><a key="k">other document</a><a key="only">x</a></Language>)"}});
    EXPECT_EQ(LocalizationManager::GetText("k"), "first");
    EXPECT_EQ(LocalizationManager::GetText("only"), "Undefined") << "the second English document is never searched";
    EXPECT_EQ(LocalizationManager::languages().size(), 2u);
}

TEST_F(Localization, AValueIsTheDecodedTextOfTheEntryAndAllItsDescendantsUntrimmed) {
    boot({{"English.xml", R"(<Language ID="10">
        <Title key="a">  Tom &amp; <b>Jerry</b> &#233;<![CDATA[ <raw> ]]></Title>
        <Other key="blank">   </Other>
        <X key="empty"/>
      </Language>)"}});
    // The entity becomes &, the text inside the nested element joins in place, &#233; becomes the
    // UTF-8 bytes C3 A9, and the CDATA part keeps its angle brackets and spaces as plain
    // characters.
    EXPECT_EQ(LocalizationManager::GetText("a"), "  Tom & Jerry \xC3\xA9 <raw> ");
    EXPECT_EQ(LocalizationManager::GetText("blank"), "   ");
    EXPECT_EQ(LocalizationManager::GetText("empty"), "");
}

struct BadDocument {
    // Also becomes the suffix of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    // A std::string, since one row has a NUL byte in the middle, where a C string would end.
    std::string text;
    const char* message;
    // Names the row in test listings instead of dumping its bytes, which vary from run to run.
    friend void PrintTo(const BadDocument& c, std::ostream* os) { *os << c.name; }
};

class BadDocuments : public Localization, public ::testing::WithParamInterface<BadDocument> {};

TEST_P(BadDocuments, AreReportedByFileAndTheOtherDocumentsStillLoad) {
    const BadDocument& bad = GetParam();
    // The bad document is listed first, so a manager that gave up at the first fault would never
    // reach English.
    boot({{"Bad.xml", bad.text}, {"English.xml", kEnglish}});
    EXPECT_TRUE(log.contains("Localization/Bad.xml")) << bad.name;
    EXPECT_TRUE(log.contains(bad.message)) << bad.name;
    // A refused document leaves nothing behind, even where its ID is readable.
    ASSERT_EQ(LocalizationManager::languages().size(), 1u);
    EXPECT_EQ(LocalizationManager::GetText("Hello"), "Hello");
}

// Columns count from 1. In InvalidUtf8 the opening tag takes 11 columns and "Toca " 5, so byte C3
// is at column 17; it starts a two-byte character that 28 cannot continue. In TextAfterANulByte 45
// bytes precede the NUL, hence column 46; the length 51 = 45 + 1 + 5 is passed because the literal
// alone would be cut at the NUL. 2147483648 is one more than the largest signed 32-bit number.
INSTANTIATE_TEST_SUITE_P(
    Table, BadDocuments,
    ::testing::Values(BadDocument{"Unparsable", "<Language ID=\"28\"><T key=\"a\">x</Language>", "line 1, column"},
                      BadDocument{"Empty", "", "not a well-formed XML document"},
                      BadDocument{"WrongRoot", "<Strings ID=\"28\"/>", "not <Language>"},
                      BadDocument{"NoId", "<Language><T key=\"a\">x</T></Language>", "has no \"ID\""},
                      BadDocument{"TextId", "<Language ID=\"pt\"/>", "ID \"pt\" is not a 32-bit whole number"},
                      BadDocument{"IdTooLarge", "<Language ID=\"2147483648\"/>", "is not a 32-bit whole number"},
                      BadDocument{"IdWithTail", "<Language ID=\"28x\"/>", "is not a 32-bit whole number"},
                      BadDocument{"IdBeyond32Bits", "<Language ID=\"99999999999\"/>", "is not a 32-bit whole number"},
                      BadDocument{"InvalidUtf8", "<Language ID=\"34\">\n<T key=\"a\">Toca \xC3\x28 para</T></Language>",
                                  "Bad.xml: line 2, column 17: not UTF-8"},
                      BadDocument{"TextAfterANulByte",
                                  std::string("<Language ID=\"28\"><T key=\"a\">x</T></Language>\0<junk", 51),
                                  "Bad.xml: line 1, column 46: a NUL byte"},
                      BadDocument{"ElementsNestedBeyondTheLimit",
                                  [] {
                                      // 200000 levels are ten times the limit. Every tag is
                                      // closed, so depth is the only fault; without a limit, such
                                      // nesting can exhaust the stack of code that walks a tree
                                      // recursively.
                                      std::string deep;
                                      for (int i = 0; i < 200'000; ++i) deep += "<b>";
                                      for (int i = 0; i < 200'000; ++i) deep += "</b>";
                                      return "<Language ID=\"28\"><T key=\"a\">" + deep + "</T></Language>";
                                  }(),
                                  "elements nest deeper than 20000 levels"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Localization, AnEntryWithoutKeyIsSkippedAndTheRestOfItsDocumentKept) {
    // The lines of the raw string start at the left margin because indentation would become part
    // of the document and shift the reported column.
    boot({{"English.xml", R"(<Language ID="10">
<T key="a">A</T>
<T>no key</T>
<T key="b">B</T></Language>)"}});
    EXPECT_TRUE(log.contains("Localization/English.xml: line 3, column 1: entry 2 <T> has no \"key\" attribute"));
    EXPECT_EQ(LocalizationManager::GetText("a"), "A");
    EXPECT_EQ(LocalizationManager::GetText("b"), "B");
}

// One text is bounded: a longer entry costs only itself, named by its line and key; a document is
// bounded as every content file is.
TEST_F(Localization, AnEntryPastTheLimitOfOneTextIsSkippedAndADocumentPastTheFileLimitRefused) {
    // Exactly at the limit, so the entry "longest" is kept; "long" has one b more, 65537 bytes,
    // and is dropped.
    const std::string longest(engine::text::kMaxTextBytes, 'a');
    boot({{"English.xml", "<Language ID=\"10\">\n<T key=\"a\">A</T>\n<T key=\"long\">" + longest +
                              "b</T>\n<T key=\"longest\">" + longest + "</T></Language>"}});
    EXPECT_TRUE(log.contains("Localization/English.xml: line 3, column 1: the text of \"long\" is longer than 65536 bytes"));
    EXPECT_EQ(LocalizationManager::GetText("a"), "A");
    EXPECT_EQ(LocalizationManager::GetText("long"), "Undefined");
    EXPECT_EQ(LocalizationManager::GetText("longest"), longest);
    // A document past the limit of a content file, however it came, is refused by its size.
    std::vector<std::string> problems;
    // The tags add 18 + 11 = 29 bytes to a filling that alone reaches the limit. The document is
    // otherwise well formed, which leaves its size as the only reason to refuse it.
    const std::string huge = "<Language ID=\"10\">" + std::string(engine::kMaxContentFileBytes, ' ') + "</Language>";
    EXPECT_FALSE(LocalizationManager::ParseDocument(huge, "Huge.xml", &problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "Huge.xml: larger than the 16 MB limit of a content file (it has " + std::to_string(huge.size()) +
                               " bytes)");
}

TEST_F(Localization, AMissingDocumentIsALoadErrorNamingTheReference) {
    // Written by hand, since the fixture's boot() would create every document it lists.
    run.content.write("Localization/Manager",
                      R"({"type": "LocalizationManager", "fields": {"localizationFiles": [{"asset": "Localization/Gone.xml"}]}})");
    run.registry({"Localization/Manager"});
    try {
        run.boot();
        FAIL() << "a reference to a missing text asset must stop the load";
    } catch (const engine::Error& e) {
        EXPECT_NE(std::string(e.what()).find("/fields/localizationFiles/0"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Localization/Gone.xml"), std::string::npos) << e.what();
    }
}

TEST_F(Localization, SetLanguageIdRefreshesEveryLiveElementOnceAndIgnoresUnknownNumbers) {
    boot({{"English.xml", kEnglish}, {"Portuguese.xml", kPortuguese}});
    std::vector<std::string> order;
    std::vector<game::LocalizedText*> texts;
    for (int i = 0; i < 3; ++i) {
        auto* t = run.engine().createObject("Text" + std::to_string(i))->addComponent<game::LocalizedText>();
        // The callback receives the text found and returns the one to show. Recording its number
        // lets `order` tell both how often and in what sequence the elements are refreshed; `i` is
        // captured by value so that each keeps its own.
        t->ChangeKey("Hello", [&order, i](const std::string& s) {
            order.push_back(std::to_string(i));
            return s;
        });
        texts.push_back(t);
    }
    // Drops what the set-up recorded, leaving only calls made by the language change.
    order.clear();
    LocalizationManager::SetLanguageId(28);
    EXPECT_EQ(order, (std::vector<std::string>{"0", "1", "2"}));
    for (auto* t : texts) EXPECT_EQ(t->text, "Olá");

    order.clear();
    LocalizationManager::SetLanguageId(34);
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(LocalizationManager::currentLanguageId(), 28);
}

// The shipped translations: every language has exactly the keys English has, and the words the
// code and the screens rely on.
TEST(ShippedTranslations, EveryLanguageHasEveryKey) {
    engine::LogCapture log;
    // Returns the key set of one shipped file and checks its entries on the way. It uses the
    // EXPECT forms because ASSERT returns without a value, which does not compile in a lambda that
    // returns a set.
    auto keys = [&](const std::string& file, int expectedId) {
        std::ifstream in(std::string(TEST_CONTENT_DIR) + "/../../content/Localization/" + file);
        std::stringstream buf;
        // A file that cannot be opened gives empty text, which does not parse, so a wrong path
        // fails at the check of `language`.
        buf << in.rdbuf();
        auto language = LocalizationManager::ParseDocument(buf.str(), file);
        EXPECT_TRUE(language) << file;
        std::set<std::string> out;
        if (!language) return out;
        EXPECT_EQ(language->LanguageID, expectedId) << file;
        for (auto& kv : language->TextKeyValueList) {
            // A lookup takes the first entry of a key, so a second one could never be shown.
            EXPECT_TRUE(out.insert(kv.key).second) << file << ": key \"" << kv.key << "\" twice";
            EXPECT_FALSE(kv.value.empty()) << file << ": " << kv.key;
            // A translation that lost its placeholder would still have the right key and pass the
            // comparison of key sets, so the two texts are checked here.
            if (kv.key == "LevelTitle") {
                EXPECT_NE(kv.value.find("{NUMBER}"), std::string::npos) << file;
            }
            if (kv.key == "Vibration") {
                EXPECT_NE(kv.value.find("{STATE}"), std::string::npos) << file;
            }
        }
        return out;
    };
    const auto english = keys("English.xml", 10);
    for (const char* k : {"On", "Off", "LevelTitle", "Vibration"}) EXPECT_TRUE(english.count(k)) << k;
    // Comparing whole sets ignores the order in the files and fails on a missing key as well as on
    // an extra one.
    EXPECT_EQ(keys("Portuguese.xml", 28), english);
    EXPECT_EQ(keys("Spanish.xml", 34), english);
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace

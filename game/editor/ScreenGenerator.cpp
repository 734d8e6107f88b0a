/*
 * Regenerates a C++ source from the screen names in the content, and touches it only when the
 * result differs. The names come from a CanvasManager found through the loaded storage asset, and
 * that same object turns the old source text into the new one. Every name is checked before the
 * source is even read. Failures found along the way return 1 with a report, while errors from
 * loading the storage or from reading and writing the source reach the caller as exceptions.
 */
#include "game/editor/ScreenGenerator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "engine/core/Error.h"
#include "engine/runtime/Engine.h"
#include "game/loader/Storage.h"
#include "game/ui/CanvasManager.h"

namespace game {
namespace {

// Includes the alternative operator spellings such as "and" and "xor", which are reserved words
// too. The array size must grow with the list.
constexpr std::array<std::string_view, 92> kKeywords = {
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch", "char",
    "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval", "constexpr", "constinit",
    "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype", "default", "delete", "do", "double",
    "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if",
    "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq", "nullptr", "operator", "or",
    "or_eq", "private", "protected", "public", "register", "reinterpret_cast", "requires", "return", "short", "signed",
    "sizeof", "static", "static_assert", "static_cast", "struct", "switch", "template", "this", "thread_local", "throw",
    "true", "try", "typedef", "typeid", "typename", "union", "unsigned", "using", "virtual", "void", "volatile",
    "wchar_t", "while", "xor", "xor_eq"};

std::string readFile(const std::string& file) {
    // Binary mode keeps line endings as they are, so the later comparison with the generated text
    // is byte for byte.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw engine::Error(file, "", "cannot read the screen-manager source");
    std::stringstream buf;
    buf << in.rdbuf();
    return buf.str();
}

// Written next to the file and renamed over it, so an interrupted run never leaves half a source.
void writeFile(const std::string& file, const std::string& text) {
    const std::string tmp = file + ".generating";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing flushes the buffer, so a write that fails only at the end still shows in the
        // stream state before the rename.
        out.close();
        if (!out) throw engine::Error(file, "", "cannot write the screen-manager source");
    }
    std::filesystem::rename(tmp, file);
}

}  // namespace

bool isCppIdentifier(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    const bool plain = std::all_of(name.begin(), name.end(), [](char ch) {
        // isalnum needs the unsigned cast for negative chars, and the 0x80 bound keeps out letters
        // a locale might add. "Main_Menu" passes; "2Players", "Main Menu" and "class" do not.
        return ch == '_' || (std::isalnum(static_cast<unsigned char>(ch)) && static_cast<unsigned char>(ch) < 0x80);
    });
    return plain && std::find(kKeywords.begin(), kKeywords.end(), name) == kKeywords.end();
}

int generateScreens(const std::string& contentDir, const std::string& sourceFile, std::string& report) {
    engine::Engine eng(engine::EngineOptions{contentDir});
    auto* storage = eng.assets().load<Storage>("Resources/SatchelStorage");
    CanvasManager* manager = nullptr;
    // The first CanvasManager in list order wins. The cast gives null for other assets, so
    // `manager` ends null when none matches.
    for (auto& a : storage->_assets)
        if ((manager = dynamic_cast<CanvasManager*>(a.get()))) break;
    if (!manager) {
        report = eng.assets().displayFile("Resources/SatchelStorage") + ": the registry lists no CanvasManager";
        return 1;
    }
    const std::string managerFile = eng.assets().displayFile(manager->path());
    for (std::size_t i = 0; i < manager->canvas.size(); ++i) {
        const std::string& name = manager->canvas[i].name;
        if (!isCppIdentifier(name)) {
            // Reports the first bad name only, with its zero-based index in the canvas list.
            report = managerFile + ": /fields/canvas/" + std::to_string(i) + "/name: the screen name \"" + name +
                     "\" is not a C++ identifier; " + sourceFile + " is left untouched";
            return 1;
        }
    }
    const std::string before = readFile(sourceFile);
    std::string after;
    try {
        after = manager->GenerateFile(before);
    } catch (const engine::Error& e) {
        report = sourceFile + ": " + e.what() + "; the file is left untouched";
        return 1;
    }
    const std::size_t screens = manager->AllCanvas().size();
    // Skipping the write keeps the file's timestamp, so a build does not recompile it for nothing.
    if (after == before) {
        report = sourceFile + " is up to date (" + std::to_string(screens) + " screens)";
        return 0;
    }
    writeFile(sourceFile, after);
    report = "wrote " + std::to_string(screens) + " screens into " + sourceFile;
    return 0;
}

}  // namespace game

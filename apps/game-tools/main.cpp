// Editor-side commands for designers: check a content folder, write the JSON Schemas of its
// files, describe a type.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/data/ContentCheck.h"
#include "engine/data/Reflection.h"
#include "engine/data/Schema.h"
#include "engine/runtime/Engine.h"
#include "game/GameModule.h"
#include "game/editor/ScreenGenerator.h"

namespace {

int check(const std::string& content) {
    // Components made while loading may reach for the running engine; give them one.
    engine::Engine engine(engine::EngineOptions{content});
    const auto result = engine::ContentCheck::run(content);
    for (const auto& e : result.errors) std::fprintf(stderr, "%s\n", e.c_str());
    std::printf("%zu files checked, %zu with errors\n", result.files, result.errors.size());
    return result.errors.empty() ? 0 : 1;
}

int schema(const std::string& outDir) {
    std::filesystem::create_directories(outDir);
    const std::pair<const char*, engine::SchemaKind> kinds[] = {{"asset.schema.json", engine::SchemaKind::Asset},
                                                                {"scene.schema.json", engine::SchemaKind::Scene},
                                                                {"template.schema.json", engine::SchemaKind::Template}};
    for (auto& [name, kind] : kinds) {
        const std::string file = (std::filesystem::path(outDir) / name).string();
        std::ofstream out(file, std::ios::binary);
        out << engine::contentSchema(kind).dump(2) << "\n";
        if (!out) throw engine::Error(file, "", "cannot write the schema");
        std::printf("wrote %s\n", file.c_str());
    }
    return 0;
}

int inspect(const std::string& typeName) {
    if (typeName.empty()) {
        for (const engine::TypeInfo* t : engine::TypeRegistry::all()) std::printf("%s\n", t->name.c_str());
        return 0;
    }
    const engine::TypeInfo* t = engine::TypeRegistry::find(typeName);
    if (!t) {
        std::fprintf(stderr, "error: no type \"%s\" (run inspect without a name for the list)\n", typeName.c_str());
        return 1;
    }
    std::cout << engine::describeType(*t);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Tools for the game's content."};
    cli.require_subcommand(1);
    std::string content = "content", outDir = "build/schemas", typeName;
    auto* checkCmd = cli.add_subcommand("check", "Load every file of a content folder and report each bad one");
    checkCmd->add_option("--content", content, "Content folder")->capture_default_str();
    auto* schemaCmd = cli.add_subcommand("schema", "Write JSON Schemas for asset, scene and template files");
    schemaCmd->add_option("--out", outDir, "Folder to write them to")->capture_default_str();
    auto* inspectCmd = cli.add_subcommand("inspect", "Describe a type's fields and methods, or list the types");
    inspectCmd->add_option("type", typeName, "Type name");
    std::string screenSource = "game/ui/CanvasManager.h";
    auto* screensCmd = cli.add_subcommand("generate-screens",
                                          "Rewrite the screen enumeration and show/hide operations from the screen list");
    screensCmd->add_option("--content", content, "Content folder")->capture_default_str();
    screensCmd->add_option("--source", screenSource, "Screen-manager source file")->capture_default_str();
    CLI11_PARSE(cli, argc, argv);

    engine::Log::setEcho(false);
    try {
        game::registerGameModule();
        if (*checkCmd) return check(content);
        if (*schemaCmd) return schema(outDir);
        if (*screensCmd) {
            std::string report;
            const int rc = game::generateScreens(content, screenSource, report);
            std::fprintf(rc == 0 ? stdout : stderr, "%s%s\n", rc == 0 ? "" : "error: ", report.c_str());
            return rc;
        }
        return inspect(typeName);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}

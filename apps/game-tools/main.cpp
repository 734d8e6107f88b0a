// Editor-side commands for designers: check a content folder, write the JSON Schemas of its
// files, describe a type or an asset, make the game's sounds, rename asset files.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <unistd.h>

#include "apps/game-tools/Readers.h"
#include "engine/core/Application.h"
#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/core/OutputFile.h"
#include "engine/data/Reflection.h"
#include "engine/data/Schema.h"
#include "engine/runtime/ContentCheck.h"
#include "engine/runtime/Engine.h"
#include "engine/ui/Preview.h"
#include "engine/audio/AudioSubsystem.h"
#include "engine/platform/sdl/SdlScreenshot.h"
#include "engine/prefs/PrefStore.h"
#include "engine/runtime/Project.h"
#include <optional>
#include <unistd.h>
#include "game/GameModule.h"
#include "game/localization/LocalizationManager.h"
#include "game/editor/FixNameOfFiles.h"
#include "game/editor/LevelCheck.h"
#include "game/editor/Validator.h"
#include "engine/audio/Synth.h"
#include "game/editor/ScreenGenerator.h"
#include "engine/core/TerminalMarkup.h"

namespace {

// Log lines and problems carry the game's rich-text markup: colours on a terminal, plain elsewhere.
void printLine(std::FILE* stream, const std::string& line) {
    std::fprintf(stream, "%s\n", engine::renderMarkup(line, ::isatty(::fileno(stream)) == 1).c_str());
}

int check(const std::string& content, bool playLevels, const game::LevelPlayOptions& play) {
    game::ValidationReport result;
    {
        // Components made while loading may reach for the running engine; give them one.
        engine::Engine engine(engine::EngineOptions{content});
        result = game::validateContent(content);
    }
    std::vector<std::string> summaries;
    // A level is played only from content that loads: a broken file would fail every level.
    if (playLevels && result.ok()) {
        for (const game::LevelPlay& level : game::playLevels(content, play)) {
            std::string summary;
            game::describeLevelPlay(level, play, result.problems, result.warnings, summary);
            summaries.push_back(summary);
        }
    }
    for (const auto& s : summaries) std::printf("%s\n", s.c_str());
    std::fflush(stdout);  // the levels' lines before the problems, also when both go to one file
    for (const auto& e : result.problems) printLine(stderr, e);
    for (const auto& w : result.warnings) printLine(stderr, "warning: " + w);
    std::printf("%zu files checked, %zu levels played, %zu problems%s\n", result.files, summaries.size(),
                result.problems.size(),
                result.warnings.empty() ? "" : (", " + std::to_string(result.warnings.size()) + " warnings").c_str());
    return result.ok() ? 0 : 1;
}

// Files of the same name in the folder are overwritten. The first file that cannot be written
// stops the run by throwing, and the ones written before it stay.
int schema(const std::string& outDir) {
    std::filesystem::create_directories(outDir);
    const std::pair<const char*, engine::SchemaKind> kinds[] = {{"asset.schema.json", engine::SchemaKind::Asset},
                                                                {"scene.schema.json", engine::SchemaKind::Scene},
                                                                {"template.schema.json", engine::SchemaKind::Template}};
    for (auto& [name, kind] : kinds) {
        const std::string file = (std::filesystem::path(outDir) / name).string();
        // Binary mode keeps each line end a single newline on every platform, so the same schema
        // gives the same bytes.
        std::ofstream out(file, std::ios::binary);
        out << engine::contentSchema(kind).dump(2) << "\n";
        // A file that could not be opened is caught here too: the stream fails at opening, ignores
        // the output and still tests false.
        if (!out) throw engine::Error(file, "", "cannot write the schema");
        std::printf("wrote %s\n", file.c_str());
    }
    return 0;
}

int synth(const std::string& recipes, const std::string& outDir) {
    std::filesystem::create_directories(outDir);
    for (const auto& recipe : engine::readSynthRecipes(recipes)) {
        const std::string file = (std::filesystem::path(outDir) / (recipe.name + ".wav")).string();
        // Through the shared writer: a failed write leaves the old file, or none, never a cut-off one.
        const auto bytes = engine::encodeWav(engine::synthesize(recipe));
        engine::OutputFile::write(file, "the sound",
                                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        std::printf("wrote %s\n", file.c_str());
    }
    return 0;
}

int renameAssets(const std::string& root) { return game::FixNameOfFiles::run(root).empty() ? 0 : 1; }

// Tries three readings of the name in order: an asset, nothing given, a type. With the default
// folder, AppConfig is first looked for as content/AppConfig.json, so an asset hides a type of the
// same name.
int inspect(const std::string& typeName, const std::string& content) {
    // A path of the content folder shows that asset; anything else names a type.
    if (!typeName.empty() && std::filesystem::exists(std::filesystem::path(content) / (typeName + ".json"))) {
        // Only the asset branch makes an engine; listing and describing types work from the
        // registry alone. The local variable does not hide the namespace, because a name before ::
        // is looked up among namespaces and types only.
        engine::Engine engine(engine::EngineOptions{content});
        std::cout << game::inspectAsset(content, typeName);
        return 0;
    }
    if (typeName.empty()) {
        for (const engine::TypeInfo* t : engine::TypeRegistry::all()) std::printf("%s\n", t->name.c_str());
        return 0;
    }
    // The lookup gives null for an unknown name, which must be handled before the type is
    // dereferenced below.
    const engine::TypeInfo* t = engine::TypeRegistry::find(typeName);
    if (!t) {
        std::fprintf(stderr, "error: no type or asset \"%s\" (run inspect without a name for the types)\n", typeName.c_str());
        return 1;
    }
    std::cout << engine::describeType(*t);
    return 0;
}

// The picture a preview draws: half the reference screen, the size of the default window.
engine::PixelSize pictureSize() {
    // Read at each call, so a size set by --screen or by the project's settings counts. A
    // 1080x1920 screen gives 540x960; a side of 1 would halve to 0, hence the lower bound of 1.
    const auto& app = engine::Application::settings();
    return {std::max(1, app.screenWidth / 2), std::max(1, app.screenHeight / 2)};
}

// An asset path without the .json ending. A content folder that lacks this asset can still be
// previewed, without the language tables.
const char* const kLocalization = "Localization/LocalizationManager";

// A UI template laid out in edit mode: every rectangle's final placement, as JSON on standard
// output; with --png, also the template drawn by the game's renderer offscreen.
int preview(const std::string& content, const std::string& templatePath, const std::string& screen,
            const std::string& png, std::optional<int> language) {
    if (!screen.empty()) {
        int w = 0, h = 0;
        if (!tools::parseSize(screen, w, h)) throw engine::Error("--screen: \"" + screen + "\" is not a size like 1080x1920");
        engine::Application::settings().screenWidth = w;
        engine::Application::settings().screenHeight = h;
    }
    if (!png.empty()) engine::OutputFile::check(png, "the picture");
    if (language) engine::Application::settings().systemLanguage = *language;
    engine::Engine engine(engine::EngineOptions{content});
    if (!png.empty()) engine.createScene("Preview");
    std::cout << engine::previewTemplate(engine, templatePath).dump(2) << "\n";
    if (!png.empty()) {
        // A copy of the template in an empty scene, through one frame of no time: its components
        // start (texts take their language's words) and the UI lays itself out; nothing moves.
        // The game's texts: its language tables are read at start-up, which a preview has none of.
        if (engine.assets().exists(kLocalization)) {
            auto* localization = engine.assets().load<game::LocalizationManager>(kLocalization);
            localization->Load();
            if (language) game::LocalizationManager::SetLanguageId(*language);
        }
        engine.instantiate(*engine.assets().loadTemplate(templatePath));
        engine.step(0.0);
        engine::writeOffscreenPicture(engine, pictureSize(), png);
        std::fprintf(stderr, "wrote %s\n", png.c_str());
    }
    return 0;
}

// Level N as the overview camera shows it before play, without the screens over it.
int previewLevel(const std::string& content, int level, const std::string& png, std::optional<int> language) {
    if (level < 1) throw engine::Error("preview-level: the level number starts at 1");
    engine::OutputFile::check(png, "the picture");
    auto project = engine::ProjectSettings::read(content);
    auto& app = engine::Application::settings();
    project.applyTo(app);
    app.headless = true;
    if (language) app.systemLanguage = *language;
    const auto dir = std::filesystem::temp_directory_path() / ("preview-level-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Cleanup {
        std::filesystem::path dir;
        ~Cleanup() {
            engine::Prefs::use(nullptr);
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    } cleanup{dir};
    {
        auto store = engine::PrefStore::open((dir / "prefs.sqlite").string());
        store->setInt("User_Level", level);
        engine::Prefs::use(std::move(store));
    }
    app.persistentDataPath = dir.string();
    engine::AudioSubsystem::setOutput({});
    engine::Engine engine(engine::EngineOptions{content, 0.02, 1});
    engine.boot(project.scenes.front());
    for (int i = 0; i < 30; ++i) engine.step(0.02);  // the level built, the camera settled
    engine::writeOffscreenPicture(engine, pictureSize(), png, false);
    std::printf("wrote %s\n", png.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Tools for the game's content."};
    cli.require_subcommand(1);
    std::string content = "content", outDir = "build/schemas", typeName;
    auto* checkCmd = cli.add_subcommand("check", "Load every file of a content folder and report each bad one");
    checkCmd->add_option("--content", content, "Content folder")->capture_default_str();
    bool noPlay = false;
    game::LevelPlayOptions play;
    checkCmd->add_flag("--no-play", noPlay, "Do not play the levels (by the autoplayer, headless)");
    checkCmd->add_option("--play-seconds", play.limitSeconds, "Game time after which a level not yet over is refused")
        ->capture_default_str()
        ->check(CLI::Range(0.1, 3600.0));
    auto* schemaCmd = cli.add_subcommand("schema", "Write JSON Schemas for asset, scene and template files");
    schemaCmd->add_option("--out", outDir, "Folder to write them to")->capture_default_str();
    auto* inspectCmd = cli.add_subcommand("inspect", "Show an asset as the inspector would, describe a type, or list the types");
    inspectCmd->add_option("type", typeName, "Type name, or asset path under the content folder (\"AppConfig\")");
    inspectCmd->add_option("--content", content, "Content folder")->capture_default_str();
    std::string recipes = "content/Sounds/Sounds.synth", soundsOut = "content/Sounds", root;
    auto* synthCmd = cli.add_subcommand("synth", "Make the game's WAV files from their recipes");
    synthCmd->add_option("--recipes", recipes, "Recipe file")->capture_default_str();
    synthCmd->add_option("--out", soundsOut, "Folder to write the WAV files to")->capture_default_str();
    auto* renameCmd = cli.add_subcommand("rename-assets", "Rename material and texture files to the naming rule");
    renameCmd->add_option("--root", root, "Folder holding Materials/ (default: <content>/GameAssets)");
    renameCmd->add_option("--content", content, "Content folder")->capture_default_str();
    std::string screenSource = "game/ui/CanvasManager.h";
    auto* screensCmd = cli.add_subcommand("generate-screens",
                                          "Rewrite the screen enumeration and show/hide operations from the screen list");
    screensCmd->add_option("--content", content, "Content folder")->capture_default_str();
    screensCmd->add_option("--source", screenSource, "Screen-manager source file")->capture_default_str();
    std::string templatePath, screen;
    auto* previewCmd = cli.add_subcommand("preview", "Lay a UI template out in edit mode and print its rectangles as JSON");
    previewCmd->add_option("template", templatePath, "Template path under the content folder, e.g. Screens/Start")
        ->required();
    previewCmd->add_option("--content", content, "Content folder")->capture_default_str();
    previewCmd->add_option("--screen", screen, "Screen size in pixels, WIDTHxHEIGHT (default 1080x1920)");
    std::string png;
    std::optional<int> language;
    previewCmd->add_option("--png", png, "Also draw the template offscreen and write the picture here");
    const char* const languageHelp = "Language number to show the texts in (10 English; docs/data-format.md lists them all)";
    previewCmd->add_option("--language", language, languageHelp);
    int level = 1;
    std::string levelPng;
    auto* previewLevelCmd = cli.add_subcommand("preview-level", "Draw a level as the overview camera shows it, to a PNG");
    previewLevelCmd->add_option("level", level, "Level number, from 1")->required();
    previewLevelCmd->add_option("--content", content, "Content folder")->capture_default_str();
    // Required: a picture written to wherever the tool happens to be started is one nobody asked for.
    previewLevelCmd->add_option("--png", levelPng, "Picture to write")->required();
    previewLevelCmd->add_option("--language", language, languageHelp);
    // The game's exit codes: 2 (and one line) for a command line the tools cannot use.
    int width = 0, height = 0;
    try {
        if (argc > 1 && argv[1][0] != '-') {
            std::string names;
            bool known = false;
            for (const CLI::App* sub : cli.get_subcommands({})) {
                names += (names.empty() ? "" : ", ") + sub->get_name();
                known |= sub->get_name() == argv[1];
            }
            if (!known) {
                std::fprintf(stderr, "error: %s: not a command; the commands are %s\n", argv[1], names.c_str());
                return 2;
            }
        }
        cli.parse(argc, argv);
        if (!screen.empty() && !tools::parseSize(screen, width, height))
            throw CLI::ValidationError("--screen: takes a size in pixels like 1080x1920 (each side 1 to 16384), got \"" +
                                       screen + "\"");
    } catch (const CLI::Success& e) {  // --help
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 2;
    }

    engine::Log::setEcho(false);
    try {
        game::registerGameModule();
        if (*checkCmd) return check(content, !noPlay, play);
        if (*schemaCmd) return schema(outDir);
        if (*synthCmd) return synth(recipes, soundsOut);
        if (*renameCmd) {
            // Renaming is what the designer asked for: its lines show, with their markup rendered.
            engine::Log::addSink([](const engine::LogLine& l) { printLine(stderr, l.message); });
            return renameAssets(root.empty() ? game::FixNameOfFiles::_path(content) : root);
        }
        if (*screensCmd) {
            std::string report;
            const int rc = game::generateScreens(content, screenSource, report);
            std::fprintf(rc == 0 ? stdout : stderr, "%s%s\n", rc == 0 ? "" : "error: ", report.c_str());
            return rc;
        }
        if (*previewCmd) return preview(content, templatePath, screen, png, language);
        if (*previewLevelCmd) return previewLevel(content, level, levelPng, language);
        return inspect(typeName, content);
    } catch (const std::exception& e) {
        printLine(stderr, std::string("error: ") + e.what());
        return 1;
    }
}

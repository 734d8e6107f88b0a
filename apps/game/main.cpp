// The game's executable: a window to play in, or --headless without window or sound.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iomanip>

#include "apps/game/Options.h"
#include "engine/core/Application.h"
#include "engine/core/DateTime.h"
#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/core/OutputFile.h"
#include "engine/input/InputTimeline.h"
#include "engine/input/Recording.h"
#include "engine/platform/EndSignals.h"
#include "engine/prefs/PrefStore.h"
#include "engine/runtime/Dump.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Project.h"
#include "engine/runtime/Time.h"
#include "engine/object/Scene.h"
#include "apps/game/PlayLoop.h"
#include "game/GameModule.h"
#include "game/app/AppData.h"
#include "game/autoplay/Autoplay.h"

namespace {

// Streamed rather than made into one string first: a big scene's dump is big. OutputFile leaves
// no cut-off file behind when the write fails half-way.
void writeDump(engine::Engine& engine, const std::string& file) {
    engine::OutputFile out(file, "the dump");
    out.stream() << std::setw(2) << engine::dumpRun(engine) << "\n";
    out.commit();
}

// The content of an installed game lies in its prefix's share folder (bin/../share/<name>/content),
// wherever it is started from; a build run from the source tree reads ./content.
std::string contentFolder(const Options& o) {
    if (o.contentGiven) return o.content;
#ifdef SATCHEL_INSTALL_DATADIR
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path installed = exe.parent_path().parent_path() / SATCHEL_INSTALL_DATADIR / "content";
        if (std::filesystem::is_regular_file(installed / "Project.json", ec)) return installed.string();
    }
#endif
    return o.content;
}

int run(Options o) {
    o.content = contentFolder(o);
    auto project = engine::ProjectSettings::read(o.content);
    auto& app = engine::Application::settings();
    project.applyTo(app);
    if (o.release) app.developmentBuild = false;
    if (!o.platform.empty() && !engine::parsePlatform(o.platform, app.platform))
        throw engine::Error("--platform: unknown platform \"" + o.platform +
                            "\" (desktop, android, iphone, webgl, editor)");
    if (o.language) app.systemLanguage = *o.language;
    app.headless = o.headless;
    app.advancedHaptics = o.advancedHaptics;
    if (!o.screen.empty() && !parseScreen(o.screen, app.screenWidth, app.screenHeight))
        throw engine::Error("--screen: \"" + o.screen + "\" is not a size like 1080x1920");

    const std::string prefsPath = o.prefs.empty() ? engine::PrefStore::defaultPath(app.productName) : o.prefs;
    app.persistentDataPath = std::filesystem::path(prefsPath).parent_path().string();
    // In the browser nobody can mend a damaged store by hand: it is set aside and a fresh one begun.
    engine::Prefs::use(app.platform == engine::RuntimePlatform::WebGL ? engine::PrefStore::openOrSetAside(prefsPath)
                                                                      : engine::PrefStore::open(prefsPath));

    if (!o.now.empty()) {
        auto fixed = engine::WallClock::parseIso(o.now);
        if (!fixed) throw engine::Error("--now: \"" + o.now + "\" is not a date and time like 2026-01-02T03:04:05");
        engine::WallClock::setFixed(fixed);
    }

    game::registerGameModule();
    if (o.level) game::AppData::StartAt(*o.level);
    // The play loop owns the engine it is handed, and ends it before its platform on every way out
    // (on the browser after main has returned).
    // The timeline's entries are checked against the running engine, so it is read in the boot.
    auto steps = std::make_shared<std::vector<double>>();
    auto boot = [o, &app, first = project.scenes.front(), steps]() {
        auto engine = std::make_unique<engine::Engine>(engine::EngineOptions{o.content, 0.02, o.seed});
        // Read before the first frame, so that a bad timeline stops the run before anything plays.
        if (!o.input.empty()) {
            auto* input = engine->subsystem<engine::InputSubsystem>();
            if (!input) throw engine::Error("--input: this build has no input subsystem");
            engine::InputTimeline timeline = engine::InputTimeline::read(o.input);
            *steps = engine::InputRecording::steps(timeline);
            timeline.attach(*input);
        }
        // The autoplayer feeds the same input queue a finger would, as the input's frame source
        // (which keeps it for as long as the engine is there).
        if (o.autoplay) game::Autoplay::attach(*engine, {app.screenWidth, app.screenHeight});
        engine->boot(first);
        return engine;
    };
    auto finish = [o](engine::Engine& engine) {
        if (!o.dump.empty()) writeDump(engine, o.dump);
        // One line on standard output, so that a run started by hand visibly did something.
        if (!o.quiet) {
            const engine::Scene* scene = engine.activeScene();
            std::printf("ran %lld frames, %.3f s of game time; active scene \"%s\"%s%s\n", engine::Time::frameCount(),
                        engine::Time::time(), scene ? scene->name().c_str() : "", o.dump.empty() ? "" : "; dump: ",
                        o.dump.c_str());
        }
    };
    game::loop::PlayOptions play = o.play;
    play.headless = o.headless;
    play.frames = o.frames;
    play.seconds = o.seconds;
    play.dt = o.dt;
    if (!o.input.empty()) play.inputSteps = steps;
    if (o.watch) play.watch = o.content;
    if (!parseScreen(o.window, play.window.width, play.window.height))
        throw engine::Error("--window: \"" + o.window + "\" is not a size like 540x960");
    if (o.shots.size() != o.shotTimes.size())
        throw engine::Error("--screenshot and --at go in pairs: each screenshot needs its time");
    for (std::size_t i = 0; i < o.shots.size(); ++i) play.screenshots.push_back({o.shots[i], o.shotTimes[i]});
    return game::loop::play(play, boot, finish);
}

// The end of the process, once the engine is gone: the store is closed here (which also ends its
// write-ahead log) and the output flushed; what is left is memory and lookup tables, which go with
// the process rather than being freed piece by piece. The sanitizer builds leave the usual way,
// so that their leak check still runs. In the browser main() returns while the game goes on in the
// page's callbacks, so nothing may end here: the store stays open until the page goes.
int endProcess(int rc) {
#if !defined(__EMSCRIPTEN__)
    engine::Prefs::use(nullptr);
    std::fflush(nullptr);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    std::_Exit(rc);
#endif
#endif
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (const int rc = parseOptions(argc, argv, o); rc >= 0) return rc;
    if (o.quiet) engine::Log::setEcho(false);
    // From here a signal is noted rather than fatal: one during boot (content loading) ends the
    // run as a quit does once the loop starts, with stored values written.
    const engine::EndSignals signals;
    int rc = 1;
    try {
        rc = run(o);
    } catch (const engine::Error& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
    }
    return endProcess(rc);
}

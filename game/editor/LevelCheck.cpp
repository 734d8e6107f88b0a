/*
 * Plays every level headless with the autoplayer and reports whether each can be won and what its
 * worst frame costs. playLevels() runs one playOne() per level, each with its own engine and
 * scratch preference store, so no progress carries over from one level to the next. The result is
 * a LevelPlay of plain values that outlives its engine, and describeLevelPlay() turns it into a
 * summary, problems and warnings.
 */
#include "game/editor/LevelCheck.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "engine/audio/AudioSubsystem.h"
#include "engine/core/Application.h"
#include "engine/core/Error.h"
#include "engine/input/Input.h"
#include "engine/object/SceneObject.h"
#include "engine/physics3d/Body.h"
#include "engine/prefs/PrefStore.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Project.h"
#include "game/autoplay/Autoplay.h"
#include "game/gameplay/Shooting.h"
#include "game/levels/LevelManager.h"
#include "game/loader/Storage.h"

namespace game {

namespace fs = std::filesystem;

namespace {

// Enemies named in a refusal; a level with more standing says how many.
constexpr std::size_t kListed = 8;

// The frame's own cost: on a shared machine the wall clock also counts the waits for a core.
double cpuSeconds() {
    // This clock advances only while the calling thread runs, so work done on other threads is not
    // in the figure.
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Counts bodies that are enabled on objects active in the hierarchy; pooled or switched-off ones
// are left out.
std::size_t enabledBodies(engine::Engine& engine) {
    std::size_t n = 0;
    engine.forEachObject([&n](engine::SceneObject& o) {
        if (!o.activeInHierarchy()) return;
        if (auto* b = o.getComponent<engine::Body>(); b && b->enabled()) ++n;
    });
    return n;
}

// Takes inactive enemies too. The raw pointers hold only while the objects live, so playOne()
// turns them into Refs before the first step.
std::vector<engine::SceneObject*> enemiesOf(engine::Engine& engine) {
    std::vector<engine::SceneObject*> out;
    engine.forEachObject([&out](engine::SceneObject& o) {
        if (o.compareTag("enemy")) out.push_back(&o);
    });
    return out;
}

// Reads the first active gun that has a bullets variable and skips the rest. -1 means none was
// found; the caller turns that into a supply of 0.
int bulletsLeft(engine::Engine& engine) {
    int left = -1;
    engine.forEachObject([&left](engine::SceneObject& o) {
        if (left >= 0 || !o.activeInHierarchy()) return;
        if (auto* gun = o.getComponent<Gun>(); gun && gun->amountOfBullets) left = gun->amountOfBullets->Value();
    });
    return left;
}

// A store of its own in a scratch folder, holding only the level number, dropped with the run.
struct ScratchStore {
    fs::path dir;
    explicit ScratchStore(int level) {
        // The process id in the name keeps two checks running at the same time out of each other's
        // files.
        dir = fs::temp_directory_path() / ("game-tools-check-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        auto store = engine::PrefStore::open((dir / ("level" + std::to_string(level) + ".sqlite")).string());
        // Written before the engine boots, so the boot finds this level as the player's current
        // one.
        store->setInt("User_Level", level);
        engine::Prefs::use(std::move(store));
        engine::Application::settings().persistentDataPath = dir.string();
    }
    ~ScratchStore() {
        // The store is let go before its folder is deleted. The error code overload keeps a failed
        // delete from throwing out of a destructor.
        engine::Prefs::use(nullptr);
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    // A copy would drop the store and delete the folder a second time, while the other was still
    // in use.
    ScratchStore(const ScratchStore&) = delete;
    ScratchStore& operator=(const ScratchStore&) = delete;
};

LevelPlay playOne(const std::string& contentDir, const engine::ProjectSettings& project, int slot,
                  const LevelPlayOptions& options, int& levelCount) {
    auto& app = engine::Application::settings();
    // The project's settings go in first, so that the headless flag and the scratch data path set
    // after them stand.
    project.applyTo(app);
    app.headless = true;
    // Declared before the engine, so it is destroyed after it: the engine has its preferences
    // until it is gone.
    ScratchStore store(slot);
    engine::AudioSubsystem::setOutput({});
    engine::Engine engine(engine::EngineOptions{contentDir, 0.02, 1});
    // As Autoplay::attach hooks it, but timed apart: the frame measured is the game's, not the
    // player's look at the scene.
    auto* input = engine.subsystem<engine::InputSubsystem>();
    if (!input) throw engine::Error("check: this build has no input subsystem to play through");
    auto playerSeconds = std::make_shared<double>(0);
    auto player = std::make_shared<Autoplay>(
        engine, engine::Vec2(static_cast<float>(app.screenWidth), static_cast<float>(app.screenHeight)),
        [input](const engine::PointerEvent& e) { input->push(e); });
    // The callback holds shared pointers, so the player and its timer live as long as the input
    // subsystem keeps the callback. Its time is added up here and taken off the frame's cost
    // below.
    input->setFrameSource([player, playerSeconds](engine::Engine&, engine::InputSubsystem&) {
        const double start = cpuSeconds();
        player->frame();
        *playerSeconds += cpuSeconds() - start;
    });
    engine.boot(project.scenes.front());

    LevelPlay play;
    play.slot = slot;
    // The level count is known only once a scene has booted, so it goes back through levelCount.
    // With no manager the caller's value stands and the file name stays empty.
    if (auto* manager = Storage::Get<LevelManager>()) {
        levelCount = static_cast<int>(manager->levels().size());
        if (LevelCreator* level = manager->currentLevel()) play.file = engine.assets().displayFile(level->path());
    }
    const std::vector<engine::SceneObject*> enemies = enemiesOf(engine);
    play.enemies = static_cast<int>(enemies.size());
    // Refs, because enemies may be destroyed during play; a lost one then reads as null. The
    // position in this list is the enemy's number in reports, fixed before the first step.
    std::vector<engine::Ref<engine::SceneObject>> numbered(enemies.begin(), enemies.end());

    while (player->levelsWon() + player->levelsFailed() == 0) {
        // The limit is in the engine's unscaled time, not wall time. The small tolerance keeps
        // rounding in the summed steps from allowing one frame more.
        if (engine.clock().unscaledTime + 1e-9 >= options.limitSeconds) {
            play.timedOut = true;
            break;
        }
        *playerSeconds = 0;
        const double start = cpuSeconds();
        engine.step(options.dt);
        // A step of 6 ms in which the player took 2 counts as 4. The player's timer has to be
        // zeroed before each step for this to hold.
        const double ms = (cpuSeconds() - start - *playerSeconds) * 1000;
        ++play.frames;
        // Read after the first step, when the level's components have started, and so before later
        // frames spend bullets.
        if (play.frames == 1) play.supply = std::max(0, bulletsLeft(engine));
        // The first frame starts every component of the level: part of its load, not of its play.
        if (play.frames > 1 && ms > play.worstFrameMs) {
            play.worstFrameMs = ms;
            play.bodiesAtWorst = enabledBodies(engine);
        }
    }
    play.won = player->levelsWon() > 0;
    play.failed = player->levelsFailed() > 0;
    // The autoplayer may press on with no bullet left while the last one's work plays out; only
    // bullets are spent.
    play.shots = std::min(player->shotsThisLevel(), play.supply);
    play.seconds = engine.clock().unscaledTime;
    if (!play.won) {
        std::vector<engine::SceneObject*> standing;
        std::vector<int> numbers;
        for (std::size_t i = 0; i < numbered.size(); ++i) {
            engine::SceneObject* e = numbered[i].get();
            if (!e || !e->activeInHierarchy()) continue;
            // Every standing enemy is counted, but the list stops at kListed, so standingCount can
            // exceed standing.size().
            ++play.standingCount;
            if (standing.size() >= kListed) continue;
            standing.push_back(e);
            numbers.push_back(static_cast<int>(i + 1));
        }
        // Asked once for all the listed enemies; the answers are in the same order as standing and
        // numbers, which the loop below relies on.
        const std::vector<bool> reach = player->aimReaches(standing);
        for (std::size_t i = 0; i < standing.size(); ++i) {
            const engine::Vec3 p = standing[i]->position();
            play.standing.push_back({numbers[i], standing[i]->path(), p.x, p.y, p.z, reach[i]});
        }
    }
    return play;
}

}  // namespace

std::vector<LevelPlay> playLevels(const std::string& contentDir, const LevelPlayOptions& options) {
    const auto project = engine::ProjectSettings::read(contentDir);
    // Checked here because playOne() boots scenes.front(), which needs at least one scene.
    if (project.scenes.empty()) throw engine::Error(contentDir + "/Project.json", "/scenes", "no scene to start with");
    std::vector<LevelPlay> out;
    int count = 1;
    // count starts at 1 and is set by playOne() through the reference, so playing level 1 tells
    // the loop how far to go: with 12 levels the condition is slot <= 12 from then on.
    for (int slot = 1; slot <= count; ++slot) out.push_back(playOne(contentDir, project, slot, options, count));
    return out;
}

// Replaces summary but appends to problems and warnings, so one pair of lists can gather many
// levels. A level not won adds one problem.
void describeLevelPlay(const LevelPlay& play, const LevelPlayOptions& options, std::vector<std::string>& problems,
                       std::vector<std::string>& warnings, std::string& summary) {
    const std::string name = play.file.empty() ? "level " + std::to_string(play.slot)
                                               : play.file + " (level " + std::to_string(play.slot) + ")";
    char buf[256];
    if (play.won) {
        // snprintf cuts the text at the buffer's size and still ends it properly, so a very long
        // file name shortens the message rather than overrunning.
        std::snprintf(buf, sizeof buf, "%s: won with %d of %d bullets in %.1f s; worst frame %.2f ms with %zu bodies",
                      name.c_str(), play.shots, play.supply, play.seconds, play.worstFrameMs, play.bodiesAtWorst);
        summary = buf;
    } else {
        std::string why;
        if (play.timedOut) {
            std::snprintf(buf, sizeof buf, "not over after %g s of play (the time limit, --play-seconds); ",
                          options.limitSeconds);
            why += buf;
        } else {
            why += "cannot be won by the autoplayer: ";
        }
        std::snprintf(buf, sizeof buf, "%d of %d bullets spent, %d of %d enemies standing", play.shots, play.supply,
                      play.standingCount, play.enemies);
        // The reason grows in a string from pieces formatted one by one, so a long list of enemies
        // is not bound by the buffer's size.
        why += buf;
        for (const StandingEnemy& e : play.standing) {
            std::snprintf(buf, sizeof buf, "; enemy %d \"%s\" at (%.1f, %.1f, %.1f)", e.number, e.path.c_str(),
                          static_cast<double>(e.x), static_cast<double>(e.y), static_cast<double>(e.z));
            why += buf;
            if (!e.reachable) why += ": no aim reaches enemy " + std::to_string(e.number);
        }
        // With 12 standing and 8 listed this adds "and 4 more".
        if (play.standingCount > static_cast<int>(play.standing.size()))
            why += "; and " + std::to_string(play.standingCount - static_cast<int>(play.standing.size())) + " more";
        problems.push_back(name + ": " + why);
        std::snprintf(buf, sizeof buf, "%s: not won (%d of %d bullets, %.1f s); worst frame %.2f ms with %zu bodies",
                      name.c_str(), play.shots, play.supply, play.seconds, play.worstFrameMs, play.bodiesAtWorst);
        summary = buf;
    }
    // Independent of the outcome: a level that was won can still draw this warning, and one not
    // won can have both a problem and a warning.
    if (play.worstFrameMs > options.frameBudgetMs) {
        std::snprintf(buf, sizeof buf,
                      "%s: its worst headless frame took %.1f ms with %zu physics bodies, over the budget of %.1f ms a "
                      "phone can afford (docs/levels.md)",
                      name.c_str(), play.worstFrameMs, play.bodiesAtWorst, options.frameBudgetMs);
        warnings.push_back(buf);
    }
}

}  // namespace game

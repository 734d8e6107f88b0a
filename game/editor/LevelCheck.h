#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace game {

// What `game-tools check` plays: every level of the content, one at a time, from a store of its
// own that holds the level's number, by the same autoplayer as `game --autoplay`, headless, until
// the autoplayer sees the level won or failed or the time limit runs out.
struct LevelPlayOptions {
    double dt = 0.02;            // one physics step a frame, so a frame's cost is a whole step's
    double limitSeconds = 60;    // of game time; a shipped level ends within 13
    double frameBudgetMs = 4.0;  // headless CPU time of one frame; docs/levels.md says why
};

struct StandingEnemy {
    int number = 0;              // 1-based, in the level's build order
    std::string path;            // the object's path in the scene
    float x = 0, y = 0, z = 0;   // its world position
    bool reachable = false;      // the aim can bring the gun's ray onto it
};

struct LevelPlay {
    int slot = 0;                // the stored level number that builds it
    std::string file;            // the level asset's file, as content names it
    bool won = false, failed = false, timedOut = false;
    int supply = 0;              // bullets at the start
    int shots = 0;               // bullets fired by the autoplayer
    int enemies = 0;             // enemies at the start
    int standingCount = 0;       // enemies standing at the end, when not won
    std::vector<StandingEnemy> standing;  // the first few of them
    double seconds = 0;          // game time played
    double worstFrameMs = 0;     // CPU time of the costliest frame
    std::size_t bodiesAtWorst = 0;  // physics bodies enabled in that frame
    long long frames = 0;
};

// Needs the game's types registered and no engine running; each level gets an engine of its own.
// An Error when the content cannot boot at all.
std::vector<LevelPlay> playLevels(const std::string& contentDir, const LevelPlayOptions& options);

// The check's lines for one played level: problems (the level cannot be won), warnings (over the
// frame budget) and a one-line summary.
void describeLevelPlay(const LevelPlay& play, const LevelPlayOptions& options, std::vector<std::string>& problems,
                       std::vector<std::string>& warnings, std::string& summary);

}  // namespace game

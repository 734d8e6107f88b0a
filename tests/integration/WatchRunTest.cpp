// `game --watch` under edits to a copy of the shipped content, made while the real binary plays: a
// good change rebuilds the level, a half-written or deleted file is shown and the last good content
// plays on, and the run ends as any run does.
#include <gtest/gtest.h>
#include <signal.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/support/TempContent.h"

namespace {

namespace fs = std::filesystem;
const std::string kGame = TEST_BIN_DIR "/game";
const std::string kContent = TEST_CONTENT_DIR "/../../content";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The running game whose command line holds `marker`, once it catches the ending signals; 0 when
// none does within 30 s.
pid_t readyRunWith(const std::string& marker) {
    for (int i = 0; i < 300; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (const auto& e : fs::directory_iterator("/proc")) {
            const std::string name = e.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            if (readFile(e.path() / "cmdline").find(marker) == std::string::npos) continue;
            std::istringstream status(readFile(e.path() / "status"));
            for (std::string line; std::getline(status, line);)
                if (line.rfind("SigCgt:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) & (1ull << (SIGTERM - 1))))
                    return std::stoi(name);
        }
    }
    return 0;
}

// Where in `log` the n-th line holding `fragment` begins after `from`; npos when there is none.
std::size_t after(const std::string& log, const std::string& fragment, std::size_t from) {
    return from == std::string::npos ? from : log.find(fragment, from);
}

void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(1500)); }

}  // namespace

TEST(Watch, EditsUnderARunningGameRebuildTheLevelOrAreShownWhileTheLastGoodContentPlaysOn) {
    TempContent work;
    const fs::path content = fs::path(work.dir()) / "content";
    fs::copy(kContent, content, fs::copy_options::recursive);
    const fs::path english = content / "Localization" / "English.xml";
    std::string text = readFile(english);
    ASSERT_NE(text.find(">Tap to play<"), std::string::npos) << "the start screen's text to change";

    ProgramResult r;
    const std::string dump = work.file("d.json");
    std::thread run([&] {
        r = runProgram(kGame, {"--headless", "--content", content.string(), "--prefs", work.file("p.sqlite"), "--watch",
                               "--level", "3", "--seconds", "120", "--dump", dump});
    });
    const pid_t pid = readyRunWith(dump);
    if (pid == 0) {
        run.join();
        FAIL() << "the run never came up\n" << r.err;
    }
    settle();
    // A saved translation: shown at once.
    text.replace(text.find(">Tap to play<"), 13, ">Tap to begin<");
    writeFile(english, text);
    settle();
    // A file caught half-written is refused, and read again once whole.
    const fs::path variable = content / "Variables" / "Watched.json";
    writeFile(variable, R"({ "type": "SharedBool", "fields": { "initialVal)");
    settle();
    writeFile(variable, R"({ "type": "SharedBool", "fields": { "initialValue": true, "replay": false } })");
    settle();
    // A file the level needs, deleted: an error, not a crash.
    fs::remove(content / "Templates" / "Segments" / "Crate.json");
    settle();
    kill(pid, SIGTERM);
    run.join();

    ASSERT_TRUE(r.exited) << "signal " << r.signal << "\n" << r.err;
    EXPECT_EQ(r.exitCode, 128 + SIGTERM) << r.err;
    const std::string& log = r.err;
    std::size_t at = after(log, "watch: Localization/English.xml changed; level 3 rebuilt in", 0);
    EXPECT_NE(at, std::string::npos) << log;
    at = after(log, "Variables/Watched.json", at);
    at = after(log, "problem(s); playing the last good content", at);
    EXPECT_NE(at, std::string::npos) << "the half-written file is refused\n" << log;
    at = after(log, "watch: Variables/Watched.json changed; level 3 rebuilt in", at);
    EXPECT_NE(at, std::string::npos) << "and read again once whole\n" << log;
    at = after(log, "Crate.json", at);
    at = after(log, "problem(s); playing the last good content", at);
    EXPECT_NE(at, std::string::npos) << "the deleted file is named\n" << log;
    const std::string state = readFile(dump);
    EXPECT_NE(state.find("Tap to begin"), std::string::npos) << "the new text is on the screen";
    EXPECT_EQ(state.find("\"User_Level\""), std::string::npos) << "--level leaves the stored level alone";
}

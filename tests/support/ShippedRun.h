#pragma once
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/RunProgram.h"

// A headless run of the game binary, read back from the dump it writes at its end. The clock is
// fixed and the step is 0.02 s, so that two runs of one timeline give one dump.
struct DumpedRun {
    ProgramResult process;
    nlohmann::json dump;

    // An object of the screens' panels by its path under the screen manager's root, e.g.
    // "StartLevel(Clone)/Content/Layout/TitlePlate/Title".
    const nlohmann::json& panel(const std::string& path) const {
        for (auto& o : dump["assets"]["Screens/CanvasManager"]["state"]["panels"])
            if (o["path"] == root() + path) return o;
        ADD_FAILURE() << "no panel object " << path;
        static const nlohmann::json none = nlohmann::json::object();
        return none;
    }
    // The dumped state of the component of `type` on that panel object.
    nlohmann::json state(const std::string& path, const std::string& type) const {
        for (auto& c : panel(path).value("components", nlohmann::json::array()))
            if (c["type"] == type) return c.value("state", nlohmann::json());
        ADD_FAILURE() << "no " << type << " on " << path;
        return nlohmann::json();
    }
    static std::string root() { return "/CanvasManager --------------------/"; }
};

// Runs the game on `content` for `seconds`, with the store at `prefs`, the pointer timeline in the
// file `input` (none if empty) and `extra` arguments; the dump goes to `dumpFile`. A run that does
// not end cleanly or leaves no readable dump fails the test that asked for it.
inline DumpedRun runDumped(const std::string& content, const std::string& prefs, const std::string& dumpFile, double seconds,
                           const std::string& input = "", const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"--headless", "--content", content, "--prefs", prefs, "--dt", "0.02", "--seconds",
                                     std::to_string(seconds), "--now", "2026-01-02T03:04:05", "--dump", dumpFile};
    if (!input.empty()) args.insert(args.end(), {"--input", input});
    args.insert(args.end(), extra.begin(), extra.end());
    std::filesystem::remove(dumpFile);
    DumpedRun r{runProgram(TEST_BIN_DIR "/game", args), nullptr};
    std::ifstream in(dumpFile);
    if (in) r.dump = nlohmann::json::parse(in, nullptr, false);
    EXPECT_TRUE(r.process.exited && r.process.exitCode == 0) << r.process.err;
    EXPECT_TRUE(r.dump.is_object()) << "no readable dump";
    return r;
}

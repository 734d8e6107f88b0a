#pragma once
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"

// One run of the real game binary, headless, judged by its exit status, output and dump.
struct HeadlessGame {
    ProgramResult process;
    nlohmann::json dump;  // null when the run wrote none

    bool ok() const { return process.exited && process.exitCode == 0 && dump.is_object(); }
    std::string describe() const {
        if (!process.spawned) return "could not start the game";
        return (process.exited ? "exit " + std::to_string(process.exitCode) : "signal " + std::to_string(process.signal)) +
               "\nstderr:\n" + process.err;
    }
    // Log lines whose message contains `fragment`, in order.
    std::vector<std::string> logWith(const std::string& fragment) const {
        std::vector<std::string> out;
        for (const auto& l : dump["log"])
            if (l["message"].get<std::string>().find(fragment) != std::string::npos) out.push_back(l["message"]);
        return out;
    }
    // The dump entry of the object at `path` in the active scene, or null.
    nlohmann::json object(const std::string& path) const {
        for (const auto& s : dump["scenes"])
            if (s["active"].get<bool>())
                for (const auto& o : s["objects"])
                    if (o["path"] == path) return o;
        return nullptr;
    }
    // The state of the first component of `type` on the object at `path`, or null.
    nlohmann::json state(const std::string& path, const std::string& type) const {
        const nlohmann::json o = object(path);
        if (o.is_null()) return nullptr;
        for (const auto& c : o["components"])
            if (c["type"] == type) return c.value("state", nlohmann::json());
        return nullptr;
    }
    int prefInt(const std::string& key, int fallback = -1) const {
        for (const auto& e : dump["prefs"])
            if (e["key"] == key && e.contains("int")) return e["int"];
        return fallback;
    }

    // Runs `content` with a fresh store in `workDir` unless `prefs` names one; `extra` adds flags.
    static HeadlessGame run(const std::string& content, const std::string& workDir, std::vector<std::string> extra,
                            const std::string& prefs = "") {
        const std::string dumpFile = workDir + "/dump.json";
        std::filesystem::remove(dumpFile);
        std::vector<std::string> args = {"--headless", "--content", content, "--prefs",
                                         prefs.empty() ? workDir + "/prefs.sqlite" : prefs,
                                         "--dump", dumpFile, "--now", "2026-01-02T03:04:05", "--quiet"};
        args.insert(args.end(), extra.begin(), extra.end());
        HeadlessGame g{runProgram(TEST_BIN_DIR "/game", args), nullptr};
        if (std::filesystem::exists(dumpFile)) {
            std::ifstream in(dumpFile);
            std::stringstream text;
            text << in.rdbuf();
            g.dump = nlohmann::json::parse(text.str(), nullptr, false);
        }
        return g;
    }
};

/*
 * Checks which messages reach the engine log, and in what form, by running tables of build flag,
 * mask, level and force through the logging entries. A row goes to check(), which sets the build
 * flag and calls logged(); that opens a capture, lets write() pick the entry for the level and
 * hands back the captured line. The build flag sits in shared application settings and the mask in
 * the registered configuration, so both have to be set before the entry is called.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "game/app/AppConfig.h"
#include "game/app/AppLogs.h"
#include "game/loader/Storage.h"
#include "tests/support/GameRun.h"

using engine::LogSeverity;
using game::AppLogs;
using game::LogType;

namespace game {
// Reaches the common path with the values the three public entries never pass.
struct AppLogsProbe {
    static void log(const std::string& m, LogType t, bool force) { AppLogs::_log(m, t, force); }
    static std::string decorate(const std::string& m, LogType t) { return AppLogs::_decorateMessage(m, t); }
};
}  // namespace game

namespace {

// Turns a level value into a call of the matching public entry. None or a combination such as Info
// | Warning ends in FAIL(), which needs a function returning void; the last test sends those
// values through the probe instead.
void write(LogType level, const std::string& message, bool force) {
    switch (level) {
        case LogType::Info: AppLogs::Info(message, force); break;
        case LogType::Warning: AppLogs::Warning(message, force); break;
        case LogType::Error: AppLogs::Error(message, force); break;
        default: FAIL() << "not a single level";
    }
}

struct Written {
    LogSeverity severity;
    std::string message;
};

// Calls one entry and returns the one line it wrote, if any; more than one line is a failure.
std::optional<Written> logged(LogType level, const std::string& message, bool force) {
    // Has to exist before write() runs. A new capture per call keeps lines of earlier rows out of
    // the count.
    engine::LogCapture capture;
    write(level, message, force);
    EXPECT_LE(capture.lines().size(), 1u);
    if (capture.lines().empty()) return std::nullopt;
    return Written{capture.lines()[0].severity, capture.lines()[0].message};
}

struct Case {
    const char* name;
    bool development;
    // Used by the mask test alone, as a LogType. There 6 stops info but passes warnings and
    // errors, and 7 passes info too, so info is bit 1; 0 passes no unforced message.
    int mask;
    LogType level;
    bool force;
    std::string message;
    std::optional<LogSeverity> severity;  // none: nothing is written
    std::string text;
};

void check(const Case& c) {
    SCOPED_TRACE(c.name);
    engine::Application::settings().developmentBuild = c.development;
    auto got = logged(c.level, c.message, c.force);
    // Fatal on purpose: once both sides agree and got holds a line, severity holds a value too, so
    // *c.severity below can be read.
    ASSERT_EQ(got.has_value(), c.severity.has_value());
    if (!got) return;
    EXPECT_EQ(got->severity, *c.severity);
    EXPECT_EQ(got->message, c.text);
}

class AppLogsTest : public ::testing::Test {
protected:
    GameRun run;
};

TEST_F(AppLogsTest, TheBuildAndTheConfiguredMaskFilterUnforcedMessages) {
    run.content.write("AppConfig", R"({"type": "AppConfig"})");
    run.registry({"AppConfig"});
    run.boot();
    game::AppConfig* config = game::Storage::Get<game::AppConfig>();
    ASSERT_NE(config, nullptr);

    const auto I = LogType::Info, W = LogType::Warning, E = LogType::Error;
    const auto info = LogSeverity::Info, warning = LogSeverity::Warning, error = LogSeverity::Error;
    // Force overrides both filters: "release forced info" has the build flag off and mask 0, yet
    // "hi" is written. Without force both must agree: "release error" is stopped by the build
    // although mask 7 would pass it, and "mask 6 info" is stopped by the mask in a development
    // build. An empty message is still written, as tags with nothing between them.
    const Case cases[] = {
        {"release info", false, 7, I, false, "m", {}, ""},
        {"release warning", false, 7, W, false, "m", {}, ""},
        {"release error", false, 7, E, false, "m", {}, ""},
        {"release forced error", false, 7, E, true, "boom", error, "<color=red>boom</color>"},
        {"release forced info", false, 0, I, true, "hi", info, "<color=cyan>hi</color>"},
        {"mask 6 info", true, 6, I, false, "m", {}, ""},
        {"mask 6 warning", true, 6, W, false, "careful", warning, "<color=yellow>careful</color>"},
        {"mask 6 error", true, 6, E, false, "boom", error, "<color=red>boom</color>"},
        {"mask 6 forced info", true, 6, I, true, "hi", info, "<color=cyan>hi</color>"},
        {"mask 0 info", true, 0, I, false, "m", {}, ""},
        {"mask 0 warning", true, 0, W, false, "m", {}, ""},
        {"mask 0 error", true, 0, E, false, "m", {}, ""},
        {"mask 0 forced warning", true, 0, W, true, "careful", warning, "<color=yellow>careful</color>"},
        {"mask 1 warning", true, 1, W, false, "m", {}, ""},
        {"mask 7 info", true, 7, I, false, "hi", info, "<color=cyan>hi</color>"},
        {"mask 7 warning", true, 7, W, false, "careful", warning, "<color=yellow>careful</color>"},
        {"empty info", true, 7, I, false, "", info, "<color=cyan></color>"},
        {"empty forced error", false, 0, E, true, "", error, "<color=red></color>"},
    };
    // The mask is read on every call, so changing it in the registered configuration is enough.
    for (const Case& c : cases) {
        config->logType = static_cast<LogType>(c.mask);
        check(c);
    }
}

TEST_F(AppLogsTest, WithoutARegisteredConfigurationOnlyForcedMessagesGetThrough) {
    run.registry({});
    const auto info = LogSeverity::Info, warning = LogSeverity::Warning, error = LogSeverity::Error;
    const Case cases[] = {
        {"info", true, 7, LogType::Info, false, "m", {}, ""},
        {"warning", true, 7, LogType::Warning, false, "m", {}, ""},
        {"error", true, 7, LogType::Error, false, "m", {}, ""},
        {"forced info", true, 7, LogType::Info, true, "m", info, "<color=cyan>m</color>"},
        {"forced warning", true, 7, LogType::Warning, true, "m", warning, "<color=yellow>m</color>"},
        {"forced error", true, 7, LogType::Error, true, "m", error, "<color=red>m</color>"},
    };
    // Both outside a running game (tools) and in a game whose registry lists no configuration.
    for (const Case& c : cases) check(c);
    run.boot();
    for (const Case& c : cases) check(c);
}

TEST_F(AppLogsTest, NoneAndCombinedLevelsWriteNothingAndAreNotDecorated) {
    engine::LogCapture capture;
    for (LogType t : {LogType::None, LogType::Info | LogType::Warning, LogType::Warning | LogType::Error}) {
        // Force is on, so neither the build nor the mask can be what keeps these levels silent.
        game::AppLogsProbe::log("m", t, true);
        EXPECT_EQ(game::AppLogsProbe::decorate("m", t), "m");
    }
    EXPECT_TRUE(capture.lines().empty());
}

}  // namespace

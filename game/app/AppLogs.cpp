/*
 * Filters messages by build and level, wraps the survivors in a colour tag and passes them to the
 * engine log at the matching severity. The public calls differ only in the level they give _log,
 * which decides before any text is built.
 */
#include "game/app/AppLogs.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "game/app/AppConfig.h"
#include "game/loader/Storage.h"

namespace game {

void AppLogs::Info(const std::string& message, bool force) { _log(message, LogType::Info, force); }
void AppLogs::Warning(const std::string& message, bool force) { _log(message, LogType::Warning, force); }
void AppLogs::Error(const std::string& message, bool force) { _log(message, LogType::Error, force); }

void AppLogs::_log(const std::string& message, LogType logType, bool force) {
    if (logType == LogType::None) return;
    // May be null; it is only dereferenced on the unforced path, after the check there.
    const AppConfig* config = Storage::Get<AppConfig>();
    if (!force) {
        // Without a configuration (tools outside a running game) only forced messages get through.
        if (!config || !engine::Application::settings().developmentBuild) return;
        // Drops a level with a bit outside the mask: for mask 3 (Info and Warning), Error gives 4
        // & ~3 = 4 and stops, Warning gives 2 & ~3 = 0 and goes on.
        if ((static_cast<int>(logType) & ~static_cast<int>(config->logType)) != 0) return;
    }
    const std::string text = _decorateMessage(message, logType);
    switch (logType) {
        case LogType::Info: engine::Log::write(engine::LogSeverity::Info, text); break;
        case LogType::Warning: engine::Log::write(engine::LogSeverity::Warning, text); break;
        case LogType::Error: engine::Log::write(engine::LogSeverity::Error, text); break;
        default: break;
    }
}

std::string AppLogs::_decorateMessage(const std::string& message, LogType logType) {
    switch (logType) {
        case LogType::Info: return "<color=cyan>" + message + "</color>";
        case LogType::Warning: return "<color=yellow>" + message + "</color>";
        case LogType::Error: return "<color=red>" + message + "</color>";
        default: return message;
    }
}

}  // namespace game

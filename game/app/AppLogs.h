#pragma once
#include <string>

#include "game/app/LogType.h"

namespace game {

// The game's one logging entry. Messages pass the configuration's level mask and are written only
// in development builds, unless forced; each level is wrapped in its colour tag.
class AppLogs {
public:
    static void Info(const std::string& message, bool force = false);
    static void Warning(const std::string& message, bool force = false);
    static void Error(const std::string& message, bool force = false);

private:
    friend struct AppLogsProbe;
    static void _log(const std::string& message, LogType logType, bool force);
    static std::string _decorateMessage(const std::string& message, LogType logType);
};

}  // namespace game

#pragma once

namespace game {

// Log levels, used as a set of flags.
enum class LogType : int { None = 0, Info = 1, Warning = 2, Error = 4 };

inline constexpr int operator&(LogType a, LogType b) { return static_cast<int>(a) & static_cast<int>(b); }
inline constexpr LogType operator|(LogType a, LogType b) { return static_cast<LogType>(static_cast<int>(a) | static_cast<int>(b)); }

}  // namespace game

#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class LogSeverity { Info, Warning, Error };

const char* severityName(LogSeverity s);

struct LogLine {
    LogSeverity severity;
    std::string message;
};

// The platform log. Every line goes to the sinks (standard error by default) and the recent ones
// (at least kKeptLines) are kept so that the headless dump and tests can read them back.
class Log {
public:
    using Sink = std::function<void(const LogLine&)>;

    static void write(LogSeverity severity, const std::string& message);
    static void info(const std::string& m) { write(LogSeverity::Info, m); }
    static void warning(const std::string& m) { write(LogSeverity::Warning, m); }
    static void error(const std::string& m) { write(LogSeverity::Error, m); }

    static constexpr std::size_t kKeptLines = 1024;
    static const std::vector<LogLine>& lines();
    // Lines written but no longer kept, oldest first.
    static std::size_t droppedLines();
    static void clear();
    // Turns the standard-error sink on or off (tests keep their output quiet).
    static void setEcho(bool echo);
    static int addSink(Sink sink);
    static void removeSink(int id);
};

// Captures the lines written while it lives; restores nothing else.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::vector<LogLine>& lines() const { return lines_; }
    bool contains(const std::string& fragment) const;
    void clear() { lines_.clear(); }

private:
    std::vector<LogLine> lines_;
    int sink_;
};

}  // namespace engine

#include "engine/core/Log.h"

#include <cstdio>
#include <map>

#include "engine/core/RecentRecord.h"
#include "engine/core/TerminalMarkup.h"

#include <unistd.h>

namespace engine {
namespace {
struct LogState {
    RecentRecord<LogLine> lines{Log::kKeptLines};
    std::map<int, Log::Sink> sinks;
    int nextSink = 1;
    bool echo = true;
};
LogState& state() {
    static LogState s;
    return s;
}
}  // namespace

const char* severityName(LogSeverity s) {
    switch (s) {
        case LogSeverity::Info: return "info";
        case LogSeverity::Warning: return "warning";
        case LogSeverity::Error: return "error";
    }
    return "?";
}

void Log::write(LogSeverity severity, const std::string& message) {
    auto& s = state();
    LogLine line{severity, message};
    s.lines.push(line);
    // The message keeps its markup (sinks and dumps read it); the echo shows it as a terminal can,
    // and a file or a pipe gets the plain words.
    static const bool terminal = ::isatty(::fileno(stderr)) == 1;
    if (s.echo) std::fprintf(stderr, "[%s] %s\n", severityName(severity), renderMarkup(message, terminal).c_str());
    // Copy: a sink may remove itself while it runs.
    auto sinks = s.sinks;
    for (auto& [id, sink] : sinks) sink(line);
}

const std::vector<LogLine>& Log::lines() { return state().lines.items(); }
std::size_t Log::droppedLines() { return state().lines.dropped(); }
void Log::clear() { state().lines.clear(); }
void Log::setEcho(bool echo) { state().echo = echo; }
int Log::addSink(Sink sink) {
    auto& s = state();
    s.sinks[s.nextSink] = std::move(sink);
    return s.nextSink++;
}
void Log::removeSink(int id) { state().sinks.erase(id); }

LogCapture::LogCapture() : sink_(Log::addSink([this](const LogLine& l) { lines_.push_back(l); })) {}
LogCapture::~LogCapture() { Log::removeSink(sink_); }
bool LogCapture::contains(const std::string& fragment) const {
    for (auto& l : lines_)
        if (l.message.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace engine

/*
 * Cleans each log line once, then hands the same text to every registered capture and, if the echo
 * settings allow, to stderr. Captures add their own address to the shared state when built and
 * remove it when destroyed, so several can record at once.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/utf8.h"

namespace engine {
namespace {
struct LogState {
    bool echo = true;
    LogLevel echoLevel = LogLevel::Info;
    std::vector<LogCapture*> captures;
};
LogState& State() {
    // Built on first use, so logging works even during static initialisation elsewhere.
    static LogState state;
    return state;
}
const char* Prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Warning:
            return "warning: ";
        case LogLevel::Error:
            return "error: ";
        default:
            return "";
    }
}
}  // namespace

void Log::Write(LogLevel level, std::string_view raw) {
    // Lines carry names from files and the store; a damaged one must not reach a terminal or a
    // capture as broken text.
    const std::string text = Utf8::Valid(raw);
    auto& state = State();
    for (LogCapture* capture : state.captures)
        capture->lines_.push_back({level, text});
    if (state.echo && level >= state.echoLevel) {
        std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(text.size()), text.data());
    }
}

void Log::SetEcho(bool echo) {
    State().echo = echo;
}
void Log::SetEchoLevel(LogLevel level) {
    State().echoLevel = level;
}

LogCapture::LogCapture() {
    State().captures.push_back(this);
}
LogCapture::~LogCapture() {
    // Removal is by address, so overlapping captures may end in any order.
    std::erase(State().captures, this);
}

bool LogCapture::Contains(std::string_view text) const {
    return Count(text) > 0;
}

int LogCapture::Count(std::string_view text) const {
    // Counts lines, not occurrences: "lap lap" counts once for "lap".
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& line) {
        return line.text.find(text) != std::string::npos;
    }));
}

}  // namespace engine

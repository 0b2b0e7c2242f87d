#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

/// The game's log: plain lines with a level, written to stderr and to any capture.
class Log {
  public:
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    /// Stops or resumes echoing to stderr (captures still receive every line).
    static void SetEcho(bool echo);
    /// Only lines of this level or higher are echoed to stderr.
    static void SetEchoLevel(LogLevel level);
};

/// Collects every log line written while it lives (tests assert the game's messages with it).
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& lines() const { return lines_; }
    /// True if some line contains the text.
    bool Contains(std::string_view text) const;
    /// Number of lines that contain the text.
    int Count(std::string_view text) const;
    void Clear() { lines_.clear(); }

  private:
    friend class Log;
    std::vector<LogLine> lines_;
};

/// Builds a log line from pieces: Str("Loading Laps : ", 3).
template <class... Args>
std::string Str(const Args&... args) {
    std::ostringstream out;
    (out << ... << args);
    return out.str();
}

}  // namespace engine

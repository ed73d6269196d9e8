// The engine's log: the one failure channel of the game. Messages keep their rich-text colour
// tags (<color=#RRGGBB[AA]>..</color>, <b>, <i>) as written; sinks that cannot show colour
// strip them. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dt {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;  // as logged, tags kept
};

class Log {
public:
    static void info(std::string_view text);
    static void warning(std::string_view text);
    static void error(std::string_view text);
    static void write(LogLevel level, std::string_view text);

    // When off, nothing reaches any sink (the release build turns logging off after start-up).
    static void setEnabled(bool on);
    static bool enabled();

    using Sink = std::function<void(const LogEntry&)>;
    // Adds a sink; returns an id for removeSink. The terminal sink is installed by default.
    static int addSink(Sink sink);
    static void removeSink(int id);
    static void setTerminalSink(bool on);
    // Appends every entry to this file as well (empty path: stop).
    static void setFile(const std::string& path);

    static std::string stripTags(std::string_view text);
};

// Collects log entries while it lives; for tests and the developer console.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogEntry>& entries() const { return entries_; }
    bool contains(std::string_view text) const;
    int count(std::string_view text) const;
    // Entries of one level, as logged.
    std::vector<std::string> texts(LogLevel level) const;
    std::vector<std::string> all() const;
    void clear() { entries_.clear(); }

private:
    int id_;
    std::vector<LogEntry> entries_;
};

}  // namespace dt

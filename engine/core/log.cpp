/*
 * Fans each log message out to the terminal, an optional file and the registered sinks. The level
 * helpers end in Log::write, which reads one shared LogState; the setters change that same state.
 * Terminal and file get a prefixed line without tags, while sinks get the entry as logged.
 * LogCapture is one such sink, registered for its own lifetime.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>

namespace dt {
namespace {

struct LogState {
    bool enabled = true;
    bool terminal = true;
    int nextId = 1;
    std::map<int, Log::Sink> sinks;
    std::unique_ptr<std::ofstream> file;
};

// Built on first use, so a message logged while other globals are still being constructed finds a
// ready state.
LogState& state() {
    static LogState s;
    return s;
}

const char* prefix(LogLevel l) {
    switch (l) {
        case LogLevel::Warning: return "[warn] ";
        case LogLevel::Error: return "[error] ";
        default: return "";
    }
}

}  // namespace

void Log::info(std::string_view t) { write(LogLevel::Info, t); }
void Log::warning(std::string_view t) { write(LogLevel::Warning, t); }
void Log::error(std::string_view t) { write(LogLevel::Error, t); }

void Log::write(LogLevel level, std::string_view text) {
    LogState& s = state();
    if (!s.enabled) return;
    LogEntry e{level, std::string(text)};
    if (s.terminal || s.file) {
        std::string plain = prefix(level) + stripTags(text);
        // Info goes to stdout, the other levels to stderr, so the two can be redirected apart.
        if (s.terminal) std::fprintf(level == LogLevel::Info ? stdout : stderr, "%s\n", plain.c_str());
        // Flushed per entry, so lines already written survive if the process dies.
        if (s.file) *s.file << plain << '\n' << std::flush;
    }
    // Copy: a sink may add or remove sinks.
    auto sinks = s.sinks;
    // Sinks run in ascending id, which is the order they were added. One added during this loop
    // first hears the next entry.
    for (auto& [id, sink] : sinks) sink(e);
}

void Log::setEnabled(bool on) { state().enabled = on; }
bool Log::enabled() { return state().enabled; }

int Log::addSink(Sink sink) {
    // Ids count up from 1 and are not reused after a removal, so a stale id can't remove a newer
    // sink.
    int id = state().nextId++;
    state().sinks.emplace(id, std::move(sink));
    return id;
}
void Log::removeSink(int id) { state().sinks.erase(id); }
void Log::setTerminalSink(bool on) { state().terminal = on; }

void Log::setFile(const std::string& path) {
    auto& f = state().file;
    // The old file is closed before the new one is opened, so a failed open leaves file logging
    // off.
    f.reset();
    if (path.empty()) return;
    f = std::make_unique<std::ofstream>(path, std::ios::app);
    if (!*f) {
        f.reset();
        // Printed directly, so it shows even when logging or the terminal output is off.
        std::fprintf(stderr, "[error] cannot open log file %s\n", path.c_str());
    }
}

std::string Log::stripTags(std::string_view t) {
    static const std::string_view tags[] = {"color", "b", "i", "size"};
    std::string out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size();) {
        if (t[i] == '<') {
            // Only a '<' with a later '>' and a known name between them is dropped; otherwise the
            // '<' is copied and the scan moves on by one character. So "<<b>x" gives "<x": the
            // first '<' yields the name "<b", which is unknown, then "<b>" is skipped.
            size_t close = t.find('>', i);
            if (close != std::string_view::npos) {
                std::string_view inner = t.substr(i + 1, close - i - 1);
                if (!inner.empty() && inner[0] == '/') inner.remove_prefix(1);
                size_t eq = inner.find('=');
                std::string_view name = inner.substr(0, eq);
                bool known = false;
                for (auto tag : tags) known = known || name == tag;
                if (known) {
                    i = close + 1;
                    continue;
                }
            }
        }
        out += t[i++];
    }
    return out;
}

LogCapture::LogCapture() {
    id_ = Log::addSink([this](const LogEntry& e) { entries_.push_back(e); });
}
LogCapture::~LogCapture() { Log::removeSink(id_); }

bool LogCapture::contains(std::string_view text) const { return count(text) > 0; }
int LogCapture::count(std::string_view text) const {
    int n = 0;
    // Counts entries, not occurrences, and searches the text with its tags: "Hi there" is not
    // found in "<b>Hi</b> there".
    for (auto& e : entries_) n += e.text.find(text) != std::string::npos;
    return n;
}
std::vector<std::string> LogCapture::texts(LogLevel level) const {
    std::vector<std::string> v;
    for (auto& e : entries_)
        if (e.level == level) v.push_back(e.text);
    return v;
}
std::vector<std::string> LogCapture::all() const {
    std::vector<std::string> v;
    for (auto& e : entries_) v.push_back(e.text);
    return v;
}

}  // namespace dt

// Input scripts: timed taps, holds, drags, releases and key presses, one command per line.
//
//   FRAME COMMAND ARGUMENTS [finger N]
//
//   tap X Y                  down in FRAME, up in the next frame
//   hold X Y [FRAMES]        down in FRAME; up FRAMES later, or at a `release`
//   move X Y                 a held finger moves to X Y
//   release                  a held finger lifts where it is
//   drag X1 Y1 X2 Y2 FRAMES  down at X1 Y1, moving evenly to X2 Y2 over FRAMES frames, then up
//   key NAME                 key down in FRAME, up in the next frame
//   keydown NAME / keyup NAME
//   mouse X Y                the mouse pointer moves to X Y
//   mousedown BUTTON X Y     the pointer moves to X Y and the button goes down there
//   mouseup BUTTON X Y       the pointer moves to X Y and the button comes up there
//
// Mouse buttons are "left", "right", "middle" or their numbers 0, 1, 2.
// FRAME counts input stages from the start of the script (0: the first one). X and Y are
// screen pixels, origin bottom-left. `finger N` (default 0) picks which finger of the script
// acts; key names are those of keyFromName ("escape", "back", "space", "a", "left", ...).
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/input/input.h"

namespace dt {
namespace {

constexpr long kMaxFrame = 100000000;  // about 19 days at 60 frames per second

// The length of the UTF-8 sequence of a printable character (not a C0 or C1 control) at s[i],
// or 0 when none starts there.
size_t printableAt(std::string_view s, size_t i) {
    const auto at = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
    const auto cont = [&](size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) { return at(k) >= lo && at(k) <= hi; };
    const unsigned c = at(0);
    if (c >= 0x20 && c < 0x7F) return 1;
    if (c == 0xC2) return at(1) >= 0xA0 && cont(1) ? 2 : 0;  // U+0080 to U+009F are controls
    if (c >= 0xC3 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
    if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;  // no surrogates
    if (c >= 0xE1 && c <= 0xEF) return cont(1) && cont(2) ? 3 : 0;
    if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
    if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    return 0;
}

// Script text as an error line echoes it: printable characters as they are, a backslash
// doubled, every other byte as \xNN, in at most `limit` characters (an escape counts as the
// characters it takes); what is cut off becomes "...".
std::string echo(std::string_view s, size_t limit = 80) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    size_t shown = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t n = s[i] == '\\' ? 0 : printableAt(s, i);
        std::string piece;
        if (s[i] == '\\') {
            piece = "\\\\";
        } else if (n > 0) {
            piece.assign(s, i, n);
        } else {
            const auto b = static_cast<unsigned char>(s[i]);
            piece = {'\\', 'x', hex[b >> 4], hex[b & 15]};
        }
        const size_t width = n > 0 ? 1 : piece.size();  // one UTF-8 character shows as one
        if (shown + width > limit) return out + "...";
        out += piece;
        shown += width;
        i += n > 0 ? n : 1;
    }
    return out;
}

bool parseInt(const std::string& s, long lo, long hi, long& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || end != s.c_str() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool parseCoord(const std::string& s, float& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (errno != 0 || end != s.c_str() + s.size() || !std::isfinite(v) || std::fabs(v) > 1e7) return false;
    out = static_cast<float>(v);
    return true;
}

struct Command {
    std::string name;
    int frame = 0, finger = 0, frames = 0;
    Vec2 a, b;
    KeyCode key = KeyCode::None;
    int button = 0;
};
bool parseButton(const std::string& s, int& out) {
    if (s == "left" || s == "0")
        out = 0;
    else if (s == "right" || s == "1")
        out = 1;
    else if (s == "middle" || s == "2")
        out = 2;
    else
        return false;
    return true;
}

// Parses one non-empty line; on failure returns false with why set.
bool parseLine(const std::vector<std::string>& w, Command& c, std::string& why) {
    long frame = 0;
    if (!parseInt(w[0], 0, kMaxFrame, frame)) {
        why = "\"" + echo(w[0]) + "\" is not a frame number (0 to " + std::to_string(kMaxFrame) + ")";
        return false;
    }
    c.frame = static_cast<int>(frame);
    if (w.size() < 2) {
        why = "a command must follow the frame number";
        return false;
    }
    c.name = w[1];
    std::vector<std::string> args(w.begin() + 2, w.end());

    if (c.name == "key" || c.name == "keydown" || c.name == "keyup") {
        std::string name;
        for (auto& a : args) name += (name.empty() ? "" : " ") + a;
        auto k = keyFromName(name);
        if (!k) {
            why = name.empty() ? c.name + " needs a key name" : "unknown key \"" + echo(name) + "\"";
            return false;
        }
        c.key = *k;
        return true;
    }

    if (c.name == "mouse" || c.name == "mousedown" || c.name == "mouseup") {
        const bool button = c.name != "mouse";
        const size_t at = button ? 1 : 0;
        if (args.size() != at + 2 || (button && !parseButton(args[0], c.button)) || !parseCoord(args[at], c.a.x) ||
            !parseCoord(args[at + 1], c.a.y)) {
            why = button ? c.name + " wants a button (left, right, middle or 0 to 2) and X Y" : "mouse wants X Y";
            return false;
        }
        return true;
    }
    // Touch commands: an optional trailing "finger N".
    if (args.size() >= 2 && args[args.size() - 2] == "finger") {
        long f = 0;
        if (!parseInt(args.back(), 0, 9, f)) {
            why = "finger wants a number from 0 to 9";
            return false;
        }
        c.finger = static_cast<int>(f);
        args.resize(args.size() - 2);
    }
    auto coords = [&](size_t from, Vec2& p) { return parseCoord(args[from], p.x) && parseCoord(args[from + 1], p.y); };
    auto frames = [&](size_t at) {
        long n = 0;
        if (!parseInt(args[at], 1, kMaxFrame, n)) return false;
        c.frames = static_cast<int>(n);
        return true;
    };
    if (c.name == "tap" || c.name == "move") {
        if (args.size() != 2 || !coords(0, c.a)) {
            why = c.name + " wants X Y";
            return false;
        }
        return true;
    }
    if (c.name == "hold") {
        if ((args.size() != 2 && args.size() != 3) || !coords(0, c.a) || (args.size() == 3 && !frames(2))) {
            why = "hold wants X Y and an optional number of frames (1 or more)";
            return false;
        }
        return true;
    }
    if (c.name == "release") {
        if (!args.empty()) {
            why = "release takes no arguments";
            return false;
        }
        return true;
    }
    if (c.name == "drag") {
        if (args.size() != 5 || !coords(0, c.a) || !coords(2, c.b) || !frames(4)) {
            why = "drag wants X1 Y1 X2 Y2 FRAMES (1 or more)";
            return false;
        }
        return true;
    }
    why = "unknown command \"" + echo(c.name) + "\"";
    return false;
}

}  // namespace

bool loadInputScript(std::string_view text, const std::string& source, ScriptedInput& into) {
    std::vector<Command> commands;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a UTF-8 byte order mark
    std::istringstream in{std::string(text)};
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream ws(line);
        std::vector<std::string> words;
        for (std::string w; ws >> w;) words.push_back(w);
        if (words.empty()) continue;
        Command c;
        std::string why;
        if (!parseLine(words, c, why)) {
            Log::error("input script " + echo(source, std::string::npos) + ":" + std::to_string(lineNo) + ": " + why);
            return false;
        }
        commands.push_back(c);
    }
    for (const Command& c : commands) {
        if (c.name == "tap")
            into.tap(c.a, c.finger, c.frame);
        else if (c.name == "move")
            into.touchMove(c.a, c.finger, c.frame);
        else if (c.name == "hold") {
            if (c.frames > 0)
                into.hold(c.a, c.frames, c.finger, c.frame);
            else
                into.touchDown(c.a, c.finger, c.frame);
        } else if (c.name == "release")
            into.touchUp(c.finger, c.frame);
        else if (c.name == "drag")
            into.drag(c.a, c.b, c.frames, c.finger, c.frame);
        else if (c.name == "key")
            into.keyPress(c.key, c.frame);
        else if (c.name == "keydown")
            into.keyDown(c.key, c.frame);
        else if (c.name == "keyup")
            into.keyUp(c.key, c.frame);
        else if (c.name == "mouse")
            into.mouseMove(c.a, c.frame);
        else if (c.name == "mousedown" || c.name == "mouseup") {
            into.mouseMove(c.a, c.frame);
            into.mouseButton(c.button, c.name == "mousedown", c.frame);
        }
    }
    return true;
}

bool loadInputScriptFile(const std::string& path, ScriptedInput& into) {
    auto text = Files::readText(path);
    if (!text) {
        Log::error("input script " + echo(path, std::string::npos) + ": cannot read the file");
        return false;
    }
    return loadInputScript(*text, path, into);
}

}  // namespace dt

// The parts of the web module that do not depend on the transfer library.
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include "engine/net/web.h"

namespace dt {
namespace {
// A function-local static keeps one override for the whole process, created on first use; it is
// not tied to a Web instance, so it outlasts the module.
std::optional<bool>& forcedReachable() {
    static std::optional<bool> forced;
    return forced;
}

// Returns -1 for a non-hex character, which unescape tests to tell a malformed escape from a digit
// of value 0.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// Only marks the request. The module's next pollInput sees cancelled(), drops the entry without
// its callback and ends a transfer already started.
void WebRequest::cancel() {
    if (done_) return;
    done_ = true;
    cancelled_ = true;
    error_ = "cancelled";
    body_.clear();
}

Web* Web::instance() { return Engine::exists() ? Engine::current().module<Web>() : nullptr; }

bool Web::reachable() {
    if (forcedReachable()) return *forcedReachable();
    ifaddrs* list = nullptr;
    // When the interfaces cannot be listed, say yes: a request then finds out for itself.
    if (getifaddrs(&list) != 0) return true;
    bool up = false;
    for (ifaddrs* i = list; i && !up; i = i->ifa_next) {
        // An interface may be listed without an address, so this check must precede the read of
        // sa_family.
        if (!i->ifa_addr) continue;
        const int family = i->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        const unsigned flags = i->ifa_flags;
        up = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return up;
}

void Web::forceReachable(std::optional<bool> forced) { forcedReachable() = forced; }

std::string Web::escape(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Where char is signed, bytes from 0x80 up would be negative and c >> 4 would index before
        // kHex. Unsigned, 0xC3 gives 12 and 3, so "%C3".
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string Web::unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        int hi = -1, lo = -1;
        // Both digits must lie inside the text: "%41" passes with 0 + 2 < 3, while "%4" is copied
        // unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            hi = hexValue(text[i + 1]);
            lo = hexValue(text[i + 2]);
        }
        if (hi >= 0 && lo >= 0) {
            out += static_cast<char>(hi * 16 + lo);
            // Together with the loop's ++i this skips the whole escape, so decoded output is not
            // decoded again: "%2541" becomes "%41", not "A".
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace dt

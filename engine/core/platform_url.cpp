// Platform::openUrl: web pages in the desktop's browser through its opener, never a shell.
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <csignal>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/platform.h"

extern char** environ;

namespace dt {
namespace {

Platform::UrlOpener& opener_() {
    static Platform::UrlOpener o;
    return o;
}

// Openers started and not yet reaped. xdg-open hands the page to the browser and exits.
std::vector<pid_t>& children_() {
    static std::vector<pid_t> pids;
    return pids;
}

void reapChildren() {
    std::erase_if(children_(), [](pid_t p) { return waitpid(p, nullptr, WNOHANG) != 0; });
}

bool spawnOpener(const std::string& url) {
    reapChildren();
    std::string prog = "xdg-open";
    std::string arg = url;
    std::vector<char*> argv = {prog.data(), arg.data(), nullptr};
    // The opener and the browser it starts get the default actions of the signals the game
    // ignores for itself (a closed pipe, the file-size limit).
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, prog.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (failed != 0) {
        Log::warning("Platform.openUrl: cannot start xdg-open for " + url);
        return false;
    }
    children_().push_back(pid);
    return true;
}

}  // namespace

bool Platform::isOpenableUrl(const std::string& url) {
    size_t scheme = url.rfind("http://", 0) == 0 ? 7 : url.rfind("https://", 0) == 0 ? 8 : 0;
    if (scheme == 0 || url.size() == scheme) return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

bool Platform::openUrl(const std::string& url) {
    if (!isOpenableUrl(url)) {
        Log::warning("Platform.openUrl: refused \"" + url + "\" (only http and https pages are opened)");
        return false;
    }
    if (opener_()) return opener_()(url);
    return spawnOpener(url);
}

void Platform::setUrlOpener(UrlOpener opener) { opener_() = std::move(opener); }

}  // namespace dt

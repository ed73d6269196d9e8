/*
 * Launches the game with its stdout and stderr on one descriptor, then collects its text and its
 * end. A launch yields a pid and perhaps a read end; readUntil can follow a running game as often
 * as needed, and finish comes last because it closes the descriptor and reaps the child.
 */
#include "tests/app/game_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

extern char** environ;

namespace dt::test {

GameProcess GameProcess::start(const std::vector<std::string>& args, Output to, const std::vector<std::string>& env) {
    GameProcess g;
    int fds[2];
    if (to == Output::Discard) {
        fds[0] = -1;
        fds[1] = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    } else if (::pipe2(fds, O_CLOEXEC) != 0) {
        return g;
    }
    if (to == Output::ClosedPipe) {
        ::close(fds[0]);
        fds[0] = -1;
    }
    std::vector<std::string> words = {DINOTREK_EXE, "--headless"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers reach into the strings of `words`, which must not change until the spawn is
    // done.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // The first entry of a name wins (getenv takes the first).
    std::vector<std::string> vars = env;
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // The copies made by dup2 lose the close-on-exec flag, so the child keeps just these two and
    // the original pipe ends vanish at exec.
    posix_spawn_file_actions_adddup2(&files, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&files, fds[1], STDERR_FILENO);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all;
    sigfillset(&all);
    // Ignored signals stay ignored across exec, so each is reset to its default here.
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    if (posix_spawn(&g.pid, DINOTREK_EXE, &files, &attr, argv.data(), envp.data()) != 0) g.pid = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&files);
    ::close(fds[1]);
    g.output = fds[0];
    return g;
}

bool GameProcess::readUntil(const std::string& text, std::string& seen) {
    const size_t from = seen.size();
    char buf[4096];
    while (output >= 0) {
        const size_t at = seen.find(text, from);
        // A match counts once its newline has arrived, so `seen` holds the whole line.
        if (at != std::string::npos && seen.find('\n', at) != std::string::npos) return true;
        const ssize_t n = ::read(output, buf, sizeof buf);
        if (n <= 0) return false;
        seen.append(buf, static_cast<size_t>(n));
    }
    return false;
}

int GameProcess::finish(std::string& seen) {
    char buf[4096];
    for (ssize_t n; output >= 0 && (n = ::read(output, buf, sizeof buf)) > 0;) seen.append(buf, static_cast<size_t>(n));
    if (output >= 0) ::close(output);
    output = -1;
    int st = 0;
    // A pid of -1 would make waitpid take any child, hence the check first.
    if (pid < 0 || ::waitpid(pid, &st, 0) != pid) return -1;
    // For example, an end by SIGTERM (15) gives 143.
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

}  // namespace dt::test

// The game's executable as a child process of a test: started without a shell, its output
// read through a pipe, its end told apart (exit status or signal).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace dt::test {

struct GameProcess {
    // Where the game's stdout and stderr go: a pipe the test reads, a pipe whose read end is
    // already closed (every write of the game meets a closed pipe), or /dev/null.
    enum class Output { Read, ClosedPipe, Discard };

    pid_t pid = -1;
    int output = -1;  // what readUntil and finish read: the read end of the pipe, or -1

    // Starts `dinotrek --headless ARGS` with the default action of every signal, in this
    // process's environment with the "NAME=value" entries of `env` put first.
    static GameProcess start(const std::vector<std::string>& args, Output to = Output::Read,
                             const std::vector<std::string>& env = {});
    // Reads `output` until a line holding `text` has come (true) or it ends (false); what was
    // read is appended to `seen`.
    bool readUntil(const std::string& text, std::string& seen);
    // Reads `output` to its end, then waits for the game: its exit status, or 128 + the signal
    // that ended it (the shell's convention).
    int finish(std::string& seen);
};

}  // namespace dt::test

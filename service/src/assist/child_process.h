#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace tarnwick::service {

// More output than any translation of a message can need: a child that writes more is
// stopped rather than allowed to fill the service's memory.
inline constexpr std::size_t kMaxChildOutputBytes = 64 * 1024 * 1024;

// What a finished (or stopped) child process left behind.
struct ChildResult {
    bool started = false;  // false: the program could not be started at all
    bool timedOut = false; // the deadline came first and the whole group was killed
    bool tooLarge = false; // the output passed kMaxChildOutputBytes and the group was killed
    int exitCode = -1;     // the exit status, or -1 when it ended by a signal
    std::string out;
    std::string err;
};

// Runs `argv` (argv[0] is looked up in PATH) with `input` on its standard input, never
// through a shell and never with the input on the command line, and collects its standard
// output and error. The child leads a process group of its own: programs that are shell
// pipelines leave no stage behind, because the whole group is killed at the deadline and
// once the child has ended. The caller must ignore SIGPIPE (the service does).
ChildResult runChild(const std::vector<std::string>& argv, const std::string& input,
                     std::chrono::steady_clock::time_point deadline);

} // namespace tarnwick::service

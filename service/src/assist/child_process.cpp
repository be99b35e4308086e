#include "assist/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <thread>

extern char** environ;

namespace tarnwick::service {

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;
constexpr std::chrono::milliseconds kExitPoll{5};

// A file descriptor closed when it goes out of scope or on close().
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { close(); }

    int get() const { return fd_; }
    bool open() const { return fd_ >= 0; }
    void close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    void reset(int fd) {
        close();
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Fd readEnd;
    Fd writeEnd;

    bool create() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return false;
        }
        readEnd.reset(fds[0]);
        writeEnd.reset(fds[1]);
        return true;
    }
};

int millisecondsLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, INT_MAX));
}

// Starts the child in a new process group with default signal handling (the service blocks
// its stop signals and ignores SIGPIPE, which a child would otherwise inherit) and with no
// descriptor of the service beyond its three standard streams.
pid_t spawn(const std::vector<std::string>& argv, Pipe& in, Pipe& out, Pipe& err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.readEnd.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.writeEnd.get(), STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                              POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigdefault(&attributes, &defaults);

    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = -1;
    const int failed =
        posix_spawnp(&pid, args.front(), &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return failed == 0 ? pid : -1;
}

// Reads what is there; closes the descriptor at end of file or on an error.
void drain(Fd& fd, std::string& into) {
    std::array<char, kChunkBytes> buffer;
    const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
    if (got > 0) {
        into.append(buffer.data(), static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        fd.close();
    }
}

// Writes the next part of the input; closes the descriptor when all is written or the
// child stopped reading.
void feed(Fd& fd, const std::string& input, std::size_t& written) {
    const std::size_t count = std::min(kChunkBytes, input.size() - written);
    const ssize_t put = ::write(fd.get(), input.data() + written, count);
    if (put > 0) {
        written += static_cast<std::size_t>(put);
    } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
        fd.close();
        return;
    }
    if (written == input.size()) {
        fd.close();
    }
}

enum class Ending { Finished, Deadline, TooLarge };

// Moves input and output until both output streams end, the deadline passes or the output
// grows too large.
Ending exchange(Fd& in, Fd& out, Fd& err, const std::string& input, ChildResult& result,
                std::chrono::steady_clock::time_point deadline) {
    std::size_t written = 0;
    if (input.empty()) {
        in.close();
    } else {
        ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) | O_NONBLOCK);
    }
    while (out.open() || err.open()) {
        std::array<pollfd, 3> watched{
            {{in.get(), POLLOUT, 0}, {out.get(), POLLIN, 0}, {err.get(), POLLIN, 0}}};
        const int left = millisecondsLeft(deadline);
        if (left == 0) {
            return Ending::Deadline;
        }
        // Closed descriptors are -1, which poll skips.
        const int ready = ::poll(watched.data(), watched.size(), left);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return ready == 0 ? Ending::Deadline : Ending::Finished;
        }
        if (watched[0].revents != 0) {
            feed(in, input, written);
        }
        if (watched[1].revents != 0) {
            drain(out, result.out);
        }
        if (watched[2].revents != 0) {
            drain(err, result.err);
        }
        if (result.out.size() + result.err.size() > kMaxChildOutputBytes) {
            return Ending::TooLarge;
        }
    }
    return Ending::Finished;
}

// Waits, without reaping, until the child has ended or the deadline passes.
bool awaitExit(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | WNOHANG) != 0) {
            if (errno == EINTR) {
                continue;
            }
            return true;
        }
        if (info.si_pid != 0) {
            return true;
        }
        if (millisecondsLeft(deadline) == 0) {
            return false;
        }
        std::this_thread::sleep_for(kExitPoll);
    }
}

} // namespace

ChildResult runChild(const std::vector<std::string>& argv, const std::string& input,
                     std::chrono::steady_clock::time_point deadline) {
    ChildResult result;
    Pipe in, out, err;
    if (argv.empty() || !in.create() || !out.create() || !err.create()) {
        return result;
    }
    const pid_t pid = spawn(argv, in, out, err);
    in.readEnd.close();
    out.writeEnd.close();
    err.writeEnd.close();
    if (pid < 0) {
        return result;
    }
    result.started = true;
    const Ending ending = exchange(in.writeEnd, out.readEnd, err.readEnd, input, result, deadline);
    result.timedOut = ending == Ending::Deadline;
    result.tooLarge = ending == Ending::TooLarge;
    if (ending == Ending::Finished && !awaitExit(pid, deadline)) {
        result.timedOut = true;
    }
    // The child has ended or is about to be killed; it is not reaped yet, so the group id
    // still names its group, and every stage still running in it goes too.
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace tarnwick::service

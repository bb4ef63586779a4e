/*
 * Starts a program under posix_spawn with one pipe onto its standard input and another from its
 * standard output, optionally shared by its standard error. The constructor writes all of the
 * given input and closes that pipe before it returns, so the program sees end of input after that
 * text. Output is read into one buffer that readLine and readAll both drain, so lines and the
 * remaining tail come out in order whichever method is called. wait reaps the child once and
 * caches the status. The destructor kills and reaps a child that was never waited for.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

// The base for the environment handed to the spawned program.
extern char** environ;

namespace {

// This process's environment with `added` ("NAME=value") put in, replacing a variable of
// the same name.
std::vector<std::string> environmentWith(const std::vector<std::string>& added) {
    // An entry with no '=' is taken whole as its name.
    std::vector<std::string> out;
    auto name = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        // An inherited variable is dropped when any added entry has the same name; the added
        // entries are then appended, so they win.
        for (const auto& a : added) replaced = replaced || name(a) == name(entry);
        if (!replaced) out.push_back(entry);
    }
    out.insert(out.end(), added.begin(), added.end());
    return out;
}

// The pointers point into `strings` and stay valid only while it lives; the trailing null ends the
// list as argv and envp require.
std::vector<char*> pointers(const std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (const auto& s : strings) out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& stdinText)
    : ChildProcess(argv, Options{stdinText, false, {}}) {}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Options& options) {
    const std::string& stdinText = options.stdinText;
    int outPipe[2], inPipe[2];
    // O_CLOEXEC keeps this process's pipe ends out of the child; dup2 onto 0, 1 and 2 gives the
    // child descriptors without that flag.
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(inPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // Spawned rather than forked: a fork marks every page of this process copy-on-write,
    // and the next frame of a page being measured would then fault on each page it writes.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    // Without this, the child's standard error is inherited from this process.
    if (options.mergeStderr) posix_spawn_file_actions_adddup2(&actions, outPipe[1], 2);
    const std::vector<std::string> environment = environmentWith(options.environment);
    std::vector<char*> args = pointers(argv), env = pointers(environment);
    // args[0] is used as a path as given, with no search through PATH.
    const int rc = ::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // On failure all four ends are closed, because neither side will use them.
        for (int fd : {outPipe[0], outPipe[1], inPipe[0], inPipe[1]}) ::close(fd);
        pid_ = -1;
        throw std::runtime_error("cannot start " + argv.at(0) + ": " + std::strerror(rc));
    }
    ::close(outPipe[1]);
    ::close(inPipe[0]);
    out_ = outPipe[0];
    std::size_t written = 0;
    while (written < stdinText.size()) {
        const auto n = ::write(inPipe[1], stdinText.data() + written, stdinText.size() - written);
        // A failed or zero write stops feeding; the rest of the input is dropped.
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    ::close(inPipe[1]);
}

ChildProcess::~ChildProcess() {
    // Only a child that has not been reaped gets SIGKILL, which also leaves no zombie.
    if (!reaped_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        wait();
    }
    if (out_ >= 0) ::close(out_);
}

// A complete line already in the buffer is returned without polling; only the time left before the
// deadline is spent waiting.
std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
        char chunk[4096];
        const auto n = ::read(out_, chunk, sizeof chunk);
        // At end of output a partial last line stays in the buffer, where readAll returns it.
        if (n <= 0) return std::nullopt;
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

// Blocks until the program closes its output, then hands back the buffer and leaves it empty.
std::string ChildProcess::readAll() {
    char chunk[4096];
    for (;;) {
        const auto n = ::read(out_, chunk, sizeof chunk);
        if (n <= 0) break;
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
    std::string all;
    all.swap(buffer_);
    return all;
}

void ChildProcess::kill(int signal) {
    // After reaping, the pid may belong to another process, so no signal is sent.
    if (!reaped_) ::kill(pid_, signal);
}

// Waits only once; later calls decode the cached status. A child ended by SIGKILL (9) yields 128 +
// 9 = 137.
int ChildProcess::wait() {
    if (!reaped_) {
        ::waitpid(pid_, &status_, 0);
        reaped_ = true;
    }
    if (WIFEXITED(status_)) return WEXITSTATUS(status_);
    if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
    return -1;
}

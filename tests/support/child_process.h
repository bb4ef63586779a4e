#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// A program started by a test, with its standard output readable line by line
// and, optionally, text fed to its standard input.
class ChildProcess {
public:
    struct Options {
        std::string stdinText;
        bool mergeStderr = false;              // the program's errors come with its output
        std::vector<std::string> environment;  // "NAME=value" added to this process's environment
    };
    explicit ChildProcess(const std::vector<std::string>& argv, const std::string& stdinText = {});
    ChildProcess(const std::vector<std::string>& argv, const Options& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of output, or nullopt at the end of output or after the timeout.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Everything the program still writes, until it closes its output.
    std::string readAll();
    void kill(int signal);
    [[nodiscard]] pid_t pid() const { return pid_; }
    // The exit code, or 128 + the signal that ended it.
    int wait();

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
    bool reaped_ = false;
    int status_ = 0;
};

/*
 * Wakes a waiting thread when files in one folder change, using inotify, plus an eventfd through
 * which interrupt() ends a wait from another thread. wait() only says something may have changed,
 * and the caller then looks for itself. Events on hint files alone, without the certain file, make
 * the next wait a timed poll of kChangePollInterval, so the caller gets one more look later. The
 * signal owns both descriptors, and watchFolderFiles returns nullptr when any setup step fails,
 * closing what it opened.
 */
#include "file_change_signal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace cloud {
namespace {

class FolderSignal final : public ChangeSignal {
public:
    FolderSignal(int inotify, int interrupt, std::string certain, std::vector<std::string> hints)
        : inotify_(inotify), interrupt_(interrupt), certain_(std::move(certain)), hints_(std::move(hints)) {}
    ~FolderSignal() override {
        ::close(inotify_);
        ::close(interrupt_);
    }

    void wait() override {
        pollfd fds[2] = {{inotify_, POLLIN, 0}, {interrupt_, POLLIN, 0}};
        // recheck_ is cleared before polling, so each hint-only drain buys a single timed wait;
        // otherwise the wait blocks until an event or an interrupt.
        const int timeout = recheck_ ? static_cast<int>(kChangePollInterval.count()) : -1;
        recheck_ = false;
        int n;
        do {
            n = ::poll(fds, 2, timeout);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) return;  // the timeout of a recheck, or a failure: the caller looks anyway
        if (fds[1].revents & POLLIN) {
            std::uint64_t count;
            // Reading resets the eventfd counter, so several interrupts end one wait and later
            // polls block again.
            [[maybe_unused]] auto r = ::read(interrupt_, &count, sizeof count);
        }
        if (fds[0].revents & POLLIN) recheck_ = drain();
    }

    void interrupt() override {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto r = ::write(interrupt_, &one, sizeof one);
    }

private:
    // Reads every pending event; true when only hints were written, not the certain file.
    bool drain() {
        bool sawCertain = false, sawHint = false;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            // The descriptor is non-blocking, so once no events are left the read fails and the
            // loop ends.
            const ssize_t len = ::read(inotify_, buffer, sizeof buffer);
            if (len <= 0) break;
            for (ssize_t at = 0; at < len;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                const std::string name = e->len ? std::string(e->name) : std::string();
                if (name == certain_)
                    sawCertain = true;
                else if (std::find(hints_.begin(), hints_.end(), name) != hints_.end())
                    sawHint = true;
                // Events vary in length: a header plus len name bytes, with the next event
                // following directly.
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return sawHint && !sawCertain;
    }

    int inotify_;
    int interrupt_;
    std::string certain_;
    std::vector<std::string> hints_;
    bool recheck_ = false;
};

}  // namespace

std::unique_ptr<ChangeSignal> watchFolderFiles(const std::string& folder, const std::string& certain, std::vector<std::string> hints) {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return nullptr;
    if (::inotify_add_watch(fd, folder.c_str(), IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
        ::close(fd);
        return nullptr;
    }
    const int interrupt = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (interrupt < 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FolderSignal>(fd, interrupt, certain, std::move(hints));
}

}  // namespace cloud

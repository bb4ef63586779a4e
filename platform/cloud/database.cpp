#include "database.h"

#include <condition_variable>
#include <mutex>

namespace cloud {
namespace {

// For backends that cannot be told about other processes' commits: look again
// every poll interval.
class PollingSignal final : public ChangeSignal {
public:
    void wait() override {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, kChangePollInterval, [&] { return interrupted_; });
        interrupted_ = false;
    }
    void interrupt() override {
        {
            std::lock_guard lock(mutex_);
            interrupted_ = true;
        }
        wake_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool interrupted_ = false;
};

}  // namespace

std::unique_ptr<ChangeSignal> Database::changeSignal() { return std::make_unique<PollingSignal>(); }

}  // namespace cloud

/*
 * Binds the mailbox to a relay parented on the context, so when Qt destroys the context, the
 * relay's destructor clears target_ under the mutex that post() holds.
 */
#include "context_mailbox.h"

namespace cloud {

class ContextRelay final : public QObject {
public:
    ContextRelay(QObject* context, std::shared_ptr<ContextMailbox> box) : QObject(context), box_(std::move(box)) {
        std::lock_guard lock(box_->mutex_);
        box_->target_ = this;
    }
    ~ContextRelay() override {
        std::lock_guard lock(box_->mutex_);
        box_->target_ = nullptr;
    }

private:
    std::shared_ptr<ContextMailbox> box_;
};

std::shared_ptr<ContextMailbox> ContextMailbox::open(QObject* context) {
    auto box = std::make_shared<ContextMailbox>();
    if (context) new ContextRelay(context, box);
    return box;
}

void ContextMailbox::close() {
    std::unique_lock lock(mutex_);
    QObject* relay = target_;
    target_ = nullptr;
    lock.unlock();
    // The lock is dropped first because the relay's destructor takes mutex_ again when it finally
    // runs.
    if (relay) relay->deleteLater();
}

}  // namespace cloud

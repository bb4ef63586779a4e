#pragma once

// Delivers work to the thread of a context object, from any thread, and drops it
// once the context is gone. A relay object, a child of the context, closes the
// mailbox when it dies, so nothing is ever posted to an object that no longer exists.

#include <QObject>

#include <memory>
#include <mutex>

namespace cloud {

class ContextMailbox {
public:
    // A mailbox bound to `context` (which must live on the calling thread); a null
    // context gives a closed mailbox that drops everything.
    static std::shared_ptr<ContextMailbox> open(QObject* context);

    template <class F>
    void post(F f) {
        std::lock_guard lock(mutex_);
        if (target_) QMetaObject::invokeMethod(target_, std::move(f), Qt::QueuedConnection);
    }
    // On the context's thread: let the relay go; later posts are dropped.
    void close();

private:
    friend class ContextRelay;
    std::mutex mutex_;
    QObject* target_ = nullptr;
};

}  // namespace cloud

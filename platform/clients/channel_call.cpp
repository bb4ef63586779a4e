#include "channel_call.h"

#include <QCoreApplication>
#include <QObject>

#include "engine.h"
#include "error.h"

namespace clients {
namespace {

engine::Messenger* g_messenger = nullptr;

// Replies are delivered to this object, which lives as long as the application.
// The awaiting coroutine is always resumed, so that its own page guard decides
// whether it goes on.
QObject* anchor() {
    static QObject* object = [] {
        auto* o = new QObject(QCoreApplication::instance());
        return o;
    }();
    return object;
}

}  // namespace

engine::Messenger& messenger() {
    if (g_messenger) return *g_messenger;
    if (auto* e = engine::Engine::current()) return e->messenger();
    throw cloud::Error(cloud::code::kFailedPrecondition, "No engine is running");
}

void setMessenger(engine::Messenger* m) { g_messenger = m; }

void ChannelCall::await_suspend(std::coroutine_handle<> waiting) {
    messenger().invoke(channel_, method_, arguments_, anchor(), [this, waiting](engine::Reply reply) {
        reply_ = std::move(reply);
        waiting.resume();
    });
}

cloud::Value ChannelCall::await_resume() {
    switch (reply_->kind) {
    case engine::Reply::Kind::Success: return std::move(reply_->value);
    case engine::Reply::Kind::Error: throw cloud::Error(reply_->code, reply_->message);
    case engine::Reply::Kind::NotImplemented:
        throw cloud::Error("not-implemented", "Nothing in the host answers " + channel_ + " " + method_);
    }
    throw cloud::Error(cloud::code::kInternal, "Unknown reply");
}

void sendAndForget(const std::string& channel, const std::string& method, const cloud::Value& arguments) {
    messenger().invoke(channel, method, arguments, nullptr, {});
}

}  // namespace clients

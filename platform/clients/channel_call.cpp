#include "channel_call.h"

#include <QCoreApplication>
#include <QObject>

#include <atomic>
#include <memory>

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

std::atomic<int> g_inFlight{0};

// Counts one call from its sending until its reply callback is gone (run or dropped);
// shared by the copies the messenger makes of that callback.
struct InFlight {
    InFlight() { ++g_inFlight; }
    ~InFlight() { --g_inFlight; }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
};

}  // namespace

int callsInFlight() { return g_inFlight; }

engine::Messenger& messenger() {
    if (g_messenger) return *g_messenger;
    if (auto* e = engine::Engine::current()) return e->messenger();
    throw cloud::Error(cloud::code::kFailedPrecondition, "No engine is running");
}

void setMessenger(engine::Messenger* m) { g_messenger = m; }

ChannelCall::ChannelCall(std::string channel, std::string method, cloud::Value arguments)
    : state_(std::make_shared<State>(State{std::move(channel), std::move(method), std::move(arguments), std::nullopt})) {}

void ChannelCall::await_suspend(std::coroutine_handle<> waiting) {
    engine::Messenger& m = messenger();
    m.invoke(state_->channel, state_->method, state_->arguments, anchor(),
             [state = state_, waiting, counted = std::make_shared<InFlight>()](engine::Reply reply) {
                 state->reply = std::move(reply);
                 waiting.resume();
             });
}

cloud::Value ChannelCall::await_resume() {
    engine::Reply& reply = *state_->reply;
    switch (reply.kind) {
        case engine::Reply::Kind::Success:
            return std::move(reply.value);
        case engine::Reply::Kind::Error:
            throw cloud::Error(reply.code, reply.message);
        case engine::Reply::Kind::NotImplemented:
            throw cloud::Error("not-implemented", "Nothing in the host answers " + state_->channel + " " + state_->method);
    }
    throw cloud::Error(cloud::code::kInternal, "Unknown reply");
}

QCoro::Task<cloud::Value> callChannel(std::string channel, std::string method, cloud::Value arguments) {
    ChannelCall call(std::move(channel), std::move(method), std::move(arguments));
    cloud::Value reply = co_await call;
    co_return reply;
}

void sendAndForget(const std::string& channel, const std::string& method, const cloud::Value& arguments) {
    messenger().invoke(channel, method, arguments, nullptr, {});
}

}  // namespace clients

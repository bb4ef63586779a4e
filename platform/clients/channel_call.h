#pragma once

// One method call over a message channel, as something a coroutine awaits. The
// reply resumes the coroutine on the UI thread; an error reply arrives as a
// cloud::Error (code and message) thrown at the co_await.

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <memory>
#include <optional>
#include <string>

#include "messenger.h"
#include "value.h"

namespace clients {

// The messenger the clients talk through: the running engine's unless one was set
// (tests set their own).
engine::Messenger& messenger();
void setMessenger(engine::Messenger* messenger);

// How many calls have been sent whose reply has not reached its coroutine yet (for tests
// that let every call end before they take the host down).
int callsInFlight();

// Calls `method` on `channel` and gives the reply's value.
QCoro::Task<cloud::Value> callChannel(std::string channel, std::string method, cloud::Value arguments = {});

// The awaitable behind callChannel. Await it only as a named object: GCC 12 destroys
// a temporary awaiter twice, and QCoro copies what it awaits by value, so its state
// lives behind a shared pointer.
class ChannelCall {
public:
    ChannelCall(std::string channel, std::string method, cloud::Value arguments = {});

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting);
    cloud::Value await_resume();

private:
    struct State {
        std::string channel, method;
        cloud::Value arguments;
        std::optional<engine::Reply> reply;
    };
    std::shared_ptr<State> state_;
};

// Sends a call whose answer nobody waits for.
void sendAndForget(const std::string& channel, const std::string& method, const cloud::Value& arguments = {});

}  // namespace clients

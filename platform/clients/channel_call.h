#pragma once

// One method call over a message channel, as something a coroutine awaits. The
// reply resumes the coroutine on the UI thread; an error reply arrives as a
// cloud::Error (code and message) thrown at the co_await.

#include <coroutine>
#include <optional>
#include <string>

#include "messenger.h"
#include "value.h"

namespace clients {

// The messenger the clients talk through: the running engine's unless one was set
// (tests set their own).
engine::Messenger& messenger();
void setMessenger(engine::Messenger* messenger);

class ChannelCall {
public:
    ChannelCall(std::string channel, std::string method, cloud::Value arguments = {})
        : channel_(std::move(channel)), method_(std::move(method)), arguments_(std::move(arguments)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting);
    cloud::Value await_resume();

private:
    std::string channel_, method_;
    cloud::Value arguments_;
    std::optional<engine::Reply> reply_;
};

// Sends a call whose answer nobody waits for.
void sendAndForget(const std::string& channel, const std::string& method, const cloud::Value& arguments = {});

}  // namespace clients

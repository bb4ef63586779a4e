#pragma once

// Named message channels between the application module and the host's plug-ins.
// Method calls get exactly one reply: a value, an error with code and message, or
// "not implemented" when no handler is registered. Event streams carry live results
// until the listener cancels. Everything that crosses is encoded with the store's
// value codec, so the two sides share no pointers, and every delivery goes through
// the event loop, never re-entrantly.

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "value.h"

namespace cloud {
class ContextMailbox;
}

namespace engine {

struct Reply {
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::Success;
    cloud::Value value;   // the result on success
    std::string code;     // on error
    std::string message;  // on error
};

// The reply side of one method call. Copies share one reply; the first answer wins.
// Safe to answer from any thread. A call that is never answered is answered with
// an "internal" error when the last copy goes.
class MethodResult {
public:
    void success(const cloud::Value& value = {}) const;
    void error(const std::string& code, const std::string& message) const;
    void notImplemented() const;

private:
    friend class Messenger;
    struct State;
    std::shared_ptr<State> state_;
};

using MethodHandler = std::function<void(const std::string& method, const cloud::Value& arguments, MethodResult result)>;

// The host's end of one event stream. Safe to use from any thread.
class EventSink {
public:
    void event(const cloud::Value& value) const;
    void error(const std::string& code, const std::string& message) const;
    void end() const;
    [[nodiscard]] std::uint64_t id() const;

private:
    friend class Messenger;
    struct State;
    std::shared_ptr<State> state_;
};

struct StreamHandler {
    // Starts a stream; a returned error refuses it (delivered to the listener's onError).
    std::function<std::optional<Reply>(const cloud::Value& arguments, EventSink sink)> onListen;
    std::function<void(std::uint64_t sinkId)> onCancel;
};

struct StreamCallbacks {
    std::function<void(const cloud::Value&)> onEvent;
    std::function<void(const std::string& code, const std::string& message)> onError;
    std::function<void()> onEnd;
};

class Subscription {
public:
    Subscription() = default;
    // No event is delivered after this returns.
    void cancel();
    [[nodiscard]] bool active() const;

private:
    friend class Messenger;
    struct State;
    std::shared_ptr<State> state_;
};

class Messenger : public QObject {
public:
    Messenger();
    ~Messenger() override;

    // Host side.
    void setMethodHandler(const std::string& channel, MethodHandler handler);
    void setStreamHandler(const std::string& channel, StreamHandler handler);

    // Module side. `done` runs on the context's thread; when the context is gone by
    // the time the reply comes, the reply is dropped.
    void invoke(const std::string& channel, const std::string& method, const cloud::Value& arguments, QObject* context,
                std::function<void(Reply)> done);
    Subscription listen(const std::string& channel, const cloud::Value& arguments, QObject* context, StreamCallbacks callbacks);

private:
    void dispatchCall(const std::string& channel, const std::string& bytes, MethodResult result);
    void dispatchListen(const std::string& channel, const std::string& bytes, EventSink sink);

    std::map<std::string, MethodHandler> methods_;
    std::map<std::string, StreamHandler> streams_;
    std::uint64_t nextStreamId_ = 1;
};

}  // namespace engine

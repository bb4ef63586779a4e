/*
 * Carries method calls and event streams between the module side (invoke, listen) and host
 * handlers registered per channel. Each call or listen encodes its arguments to bytes and queues
 * the dispatch onto the messenger's thread, so a handler never runs inside the caller's invoke or
 * listen call. Replies and events are encoded again by whoever produces them, posted to a mailbox
 * opened on the caller's context, and decoded there before the callback runs. A MethodResult's
 * shared state answers once; a SharedStream links an EventSink to its Subscription so that
 * cancelling stops delivery on both ends.
 */
#include "messenger.h"

#include <QPointer>

#include <atomic>

#include "context_mailbox.h"
#include "error.h"
#include "value_codec.h"

namespace engine {
namespace {

// The reply travels as bytes and is decoded on the receiving side, so the callback gets its own
// copy.
std::string encodeReply(const Reply& r) {
    return cloud::encodeValue(cloud::Value(cloud::Map{{"kind", cloud::Value(static_cast<int>(r.kind))},
                                                      {"value", r.value},
                                                      {"code", cloud::Value(r.code)},
                                                      {"message", cloud::Value(r.message)}}));
}

Reply decodeReply(const std::string& bytes) {
    try {
        const cloud::Value v = cloud::decodeValue(bytes);
        const cloud::Map& m = v.asMap();
        return Reply{static_cast<Reply::Kind>(m.find("kind")->asInteger()), *m.find("value"), m.find("code")->asText(),
                     m.find("message")->asText()};
    } catch (const std::exception& e) {
        // Any decoding failure turns into an internal error reply instead of an exception.
        return Reply{Reply::Kind::Error, {}, cloud::code::kInternal, std::string("Unreadable reply: ") + e.what()};
    }
}

// Decodes a copy of what was sent; a damaged message becomes an error reply, never a crash.
std::optional<cloud::Value> decodeArguments(const std::string& bytes) {
    try {
        return cloud::decodeValue(bytes);
    } catch (const cloud::Error&) {
        return std::nullopt;
    }
}

}  // namespace

// ---- method results ----

struct MethodResult::State {
    std::shared_ptr<cloud::ContextMailbox> box;
    std::function<void(Reply)> done;
    std::atomic<bool> answered{false};

    void answer(const Reply& reply) {
        // exchange lets only the first answer through, from whatever thread; later answers,
        // including the destructor's, do nothing.
        if (answered.exchange(true)) return;
        // Encoded on the answering thread, decoded inside the posted task on the context's thread;
        // the box is closed before done runs, since one call gets one reply.
        box->post([box = box, done = done, bytes = encodeReply(reply)] {
            box->close();
            if (done) done(decodeReply(bytes));
        });
    }
    ~State() {
        // Runs when the last MethodResult copy goes, so a handler that drops its result without
        // answering still ends the caller's wait.
        if (!answered) answer(Reply{Reply::Kind::Error, {}, cloud::code::kInternal, "The plug-in gave no reply"});
    }
};

void MethodResult::success(const cloud::Value& value) const { state_->answer(Reply{Reply::Kind::Success, value, {}, {}}); }

void MethodResult::error(const std::string& code, const std::string& message) const {
    state_->answer(Reply{Reply::Kind::Error, {}, code, message});
}

void MethodResult::notImplemented() const { state_->answer(Reply{Reply::Kind::NotImplemented, {}, {}, {}}); }

// ---- streams ----

struct SharedStream {
    StreamCallbacks callbacks;
    std::shared_ptr<cloud::ContextMailbox> box;
    // Checked both before posting and at delivery, so events already queued when the listener
    // cancels are dropped too.
    std::atomic<bool> cancelled{false};
};

struct EventSink::State {
    std::uint64_t id = 0;
    std::shared_ptr<SharedStream> stream;

    template <class F>
    void send(F deliver) {
        if (stream->cancelled) return;
        stream->box->post([stream = stream, deliver = std::move(deliver)] {
            if (!stream->cancelled) deliver(stream->callbacks);
        });
    }
};

void EventSink::event(const cloud::Value& value) const {
    // The value is encoded at send time; if it cannot be decoded on the listener's side, onError
    // gets the codec's code and message instead.
    state_->send([bytes = cloud::encodeValue(value)](const StreamCallbacks& cb) {
        if (!cb.onEvent) return;
        try {
            cb.onEvent(cloud::decodeValue(bytes));
        } catch (const cloud::Error& e) {
            if (cb.onError) cb.onError(e.code(), e.message());
        }
    });
}

void EventSink::error(const std::string& code, const std::string& message) const {
    state_->send([code, message](const StreamCallbacks& cb) {
        if (cb.onError) cb.onError(code, message);
    });
}

void EventSink::end() const {
    state_->send([](const StreamCallbacks& cb) {
        if (cb.onEnd) cb.onEnd();
    });
}

std::uint64_t EventSink::id() const { return state_->id; }

struct Subscription::State {
    QPointer<Messenger> messenger;
    std::string channel;
    std::uint64_t id = 0;
    std::shared_ptr<SharedStream> stream;
    std::function<void(std::uint64_t)> onCancel;
};

void Subscription::cancel() {
    // exchange makes a second cancel a no-op; closing the box stops further posts from reaching
    // the context.
    if (!state_ || state_->stream->cancelled.exchange(true)) return;
    state_->stream->box->close();
    // The host's onCancel is queued to the messenger's thread and skipped if the messenger is
    // already destroyed.
    if (state_->messenger && state_->onCancel) {
        QMetaObject::invokeMethod(
            state_->messenger, [onCancel = state_->onCancel, id = state_->id] { onCancel(id); }, Qt::QueuedConnection);
    }
}

bool Subscription::active() const { return state_ && !state_->stream->cancelled; }

// ---- messenger ----

Messenger::Messenger() = default;
Messenger::~Messenger() = default;

void Messenger::setMethodHandler(const std::string& channel, MethodHandler handler) {
    // An empty handler unregisters the channel.
    if (handler)
        methods_[channel] = std::move(handler);
    else
        methods_.erase(channel);
}

void Messenger::setStreamHandler(const std::string& channel, StreamHandler handler) {
    // A handler without onListen unregisters the stream channel.
    if (handler.onListen)
        streams_[channel] = std::move(handler);
    else
        streams_.erase(channel);
}

void Messenger::invoke(const std::string& channel, const std::string& method, const cloud::Value& arguments, QObject* context,
                       std::function<void(Reply)> done) {
    MethodResult result;
    result.state_ = std::make_shared<MethodResult::State>();
    result.state_->box = cloud::ContextMailbox::open(context);
    result.state_->done = std::move(done);
    const std::string bytes = cloud::encodeValue(cloud::Value(cloud::Map{{"method", cloud::Value(method)}, {"arguments", arguments}}));
    // Only the encoded bytes and a MethodResult copy cross into the queued dispatch.
    QMetaObject::invokeMethod(
        this, [this, channel, bytes, result] { dispatchCall(channel, bytes, result); }, Qt::QueuedConnection);
}

void Messenger::dispatchCall(const std::string& channel, const std::string& bytes, MethodResult result) {
    auto it = methods_.find(channel);
    if (it == methods_.end()) {
        // An unknown channel gets notImplemented, not an error.
        result.notImplemented();
        return;
    }
    const auto message = decodeArguments(bytes);
    // The message must be a map whose "method" entry is text; a missing "arguments" entry is
    // passed as an empty Value.
    if (!message || !message->isMap() || !message->asMap().find("method") || !message->asMap().find("method")->isText()) {
        result.error(cloud::code::kInvalidArgument, "Malformed method call");
        return;
    }
    const cloud::Value* args = message->asMap().find("arguments");
    try {
        // The handler may keep its result and answer later; exceptions it throws before returning
        // become error replies with the error's code or "internal".
        it->second(message->asMap().find("method")->asText(), args ? *args : cloud::Value(), result);
    } catch (const cloud::Error& e) {
        result.error(e.code(), e.message());
    } catch (const std::exception& e) {
        result.error(cloud::code::kInternal, e.what());
    }
}

Subscription Messenger::listen(const std::string& channel, const cloud::Value& arguments, QObject* context, StreamCallbacks callbacks) {
    auto stream = std::make_shared<SharedStream>();
    stream->callbacks = std::move(callbacks);
    stream->box = cloud::ContextMailbox::open(context);

    Subscription sub;
    sub.state_ = std::make_shared<Subscription::State>();
    sub.state_->messenger = this;
    sub.state_->channel = channel;
    // Ids start at 1 and grow by one per listen, shared by the subscription and its sink.
    sub.state_->id = nextStreamId_++;
    sub.state_->stream = stream;
    // The channel is looked up when the cancel arrives, so it reaches whichever stream handler is
    // registered then.
    sub.state_->onCancel = [this, channel](std::uint64_t id) {
        if (auto it = streams_.find(channel); it != streams_.end() && it->second.onCancel) it->second.onCancel(id);
    };

    EventSink sink;
    sink.state_ = std::make_shared<EventSink::State>();
    sink.state_->id = sub.state_->id;
    sink.state_->stream = stream;
    QMetaObject::invokeMethod(
        this, [this, channel, bytes = cloud::encodeValue(arguments), sink] { dispatchListen(channel, bytes, sink); }, Qt::QueuedConnection);
    return sub;
}

void Messenger::dispatchListen(const std::string& channel, const std::string& bytes, EventSink sink) {
    // A subscription cancelled before dispatch never reaches onListen.
    if (sink.state_->stream->cancelled) return;
    auto it = streams_.find(channel);
    if (it == streams_.end()) {
        sink.error("not-implemented", "No handler for the stream " + channel);
        return;
    }
    const auto args = decodeArguments(bytes);
    if (!args) {
        sink.error(cloud::code::kInvalidArgument, "Malformed stream arguments");
        return;
    }
    try {
        // A returned Reply refuses the stream; its code and message go to the listener's onError.
        if (auto refused = it->second.onListen(*args, sink)) sink.error(refused->code, refused->message);
    } catch (const cloud::Error& e) {
        sink.error(e.code(), e.message());
    }
}

}  // namespace engine

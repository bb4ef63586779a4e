/*
 * Serves the database method channel and the snapshots stream on top of the current CloudApp's
 * asynchronous store. DatabasePluginRegister creates one DatabasePlugin, hands its ownership to
 * the registrar and routes both channels to it through a raw pointer. handle converts each
 * method's arguments with the wire helpers, calls the matching store operation, and answers the
 * MethodResult later from the store's callback. listen starts a document or query listener and
 * records it under the sink's id; cancel, or the destructor, stops it through a weak reference to
 * the app. texts and the add branch throw cloud::Error with kInvalidArgument when the arguments
 * are malformed.
 */
#include "database_plugin.h"

#include <QObject>

#include <map>

#include "cloud_app.h"
#include "error.h"
#include "ids.h"
#include "messenger.h"
#include "plugin_registrar.h"
#include "wire_format.h"

namespace plugins {
namespace {

using cloud::Value;
namespace wire = cloud::wire;

// A message's list of field names.
std::vector<std::string> texts(const Value& list, const char* what) {
    // Any non-array, including a null, is refused. The argument what names the element in the
    // message, so "a field" gives "Malformed message: a field list is not a list".
    if (!list.isArray())
        throw cloud::Error(cloud::code::kInvalidArgument, std::string("Malformed message: ") + what + " list is not a list");
    std::vector<std::string> out;
    for (const auto& f : list.asArray()) {
        // A single non-text element rejects the whole list, so the store never receives part of
        // it. An empty array gives an empty vector.
        if (!f.isText()) throw cloud::Error(cloud::code::kInvalidArgument, std::string("Malformed message: ") + what + " is not text");
        out.push_back(f.asText());
    }
    return out;
}

// Holds no state for the one-shot methods. listeners_ maps each open stream sink to the app and
// listener it started, so that cancel can stop exactly that listener.
class DatabasePlugin : public QObject {
public:
    // Each branch passes this plugin and a lambda holding a copy of result to the store, so the
    // reply is sent from the store's callback and not before handle returns.
    void handle(const std::string& method, const Value& args, engine::MethodResult result) {
        auto app = CloudApp::current();
        // Without a current app there is no store, so the call is answered with
        // kFailedPrecondition before any argument is read.
        if (!app) {
            result.error(cloud::code::kFailedPrecondition, kNoAppMessage);
            return;
        }
        cloud::AsyncStore& store = app->store();
        if (method == "get") {
            // Used by both get variants. On failure the store's code and message are passed
            // through unchanged.
            auto answer = [result](cloud::Result<cloud::DocumentSnapshot> r) {
                if (r.ok())
                    result.success(wire::fromSnapshot(r.value()));
                else
                    result.error(r.error().code(), r.error().message());
            };
            // With "fields", only those fields of the document cross the channel.
            const Value* fields = args.isMap() ? args.asMap().find("fields") : nullptr;
            // An explicit null for fields reads the whole document, the same as an absent one or
            // args that is not a map. A fields value that is not a list throws from texts.
            if (fields && !fields->isNull())
                store.getFields(wire::toPath(wire::field(args, "path")), texts(*fields, "a field"), this, answer);
            else
                store.get(wire::toPath(wire::field(args, "path")), this, answer);
        } else if (method == "query") {
            auto answer = [result](cloud::Result<cloud::QueryResult> r) {
                if (r.ok())
                    result.success(wire::fromQueryResult(r.value()));
                else
                    result.error(r.error().code(), r.error().message());
            };
            // A non-null startAfter turns the query into a page that begins after that cursor. A
            // null or absent startAfter runs the query from its start.
            const Value* after = args.isMap() ? args.asMap().find("startAfter") : nullptr;
            if (after && !after->isNull())
                store.queryAfter(wire::toQuery(wire::field(args, "query")), wire::toCursor(*after), this, answer);
            else
                store.query(wire::toQuery(wire::field(args, "query")), this, answer);
        } else if (method == "aggregate") {
            // sums must be a list of text names. Because it is converted first, a malformed sums
            // list throws before the query is looked at.
            std::vector<std::string> sums = texts(wire::field(args, "sums"), "a sum field");
            store.aggregate(wire::toQuery(wire::field(args, "query")), std::move(sums), this,
                            [result](cloud::Result<cloud::AggregateResult> r) {
                                if (r.ok())
                                    result.success(wire::fromAggregateResult(r.value()));
                                else
                                    result.error(r.error().code(), r.error().message());
                            });
        } else if (method == "tallyLastEntries") {
            store.tallyLastEntries(wire::toQuery(wire::field(args, "query")), wire::toLastEntryRule(wire::field(args, "rule")), this,
                                   [result](cloud::Result<cloud::LastEntryTally> r) {
                                       if (r.ok())
                                           result.success(wire::fromLastEntryTally(r.value()));
                                       else
                                           result.error(r.error().code(), r.error().message());
                                   });
        } else if (method == "commit" || method == "add") {
            std::vector<cloud::Write> writes;
            std::vector<cloud::ReadVersion> reads;
            // For commit this stays null, so the reply is the committed Version. For add it holds
            // the new document's path, so the caller learns the generated id.
            Value answer;
            if (method == "add") {
                const Value& data = wire::field(args, "data");
                if (!data.isMap()) throw cloud::Error(cloud::code::kInvalidArgument, "Malformed message: data is not a map");
                // The new id is random, kDocumentIdLength alphanumeric characters long, placed in
                // the requested collection.
                cloud::DocumentPath path{wire::textField(args, "collection"), cloud::randomAlphanumeric(cloud::kDocumentIdLength)};
                answer = wire::fromPath(path);
                reads.push_back({path, 0});  // never replace a document that got the same id
                writes.push_back(cloud::Write::set(std::move(path), data.asMap()));
            } else {
                // Both lists are converted before the store is called.
                writes = wire::toWrites(wire::field(args, "writes"));
                reads = wire::toReads(wire::field(args, "reads"));
            }
            // answer is captured by value, so the path built above is still available when the
            // callback runs after handle has returned.
            store.commit(std::move(writes), std::move(reads), this, [result, answer](cloud::Result<cloud::Version> r) {
                if (r.ok())
                    result.success(answer.isNull() ? Value(r.value()) : answer);
                else
                    result.error(r.error().code(), r.error().message());
            });
        } else {
            // An unknown method name gets notImplemented, not an error.
            result.notImplemented();
        }
    }

    // Returns nullopt once a listener has started; events then follow on sink. An error Reply is
    // returned only when there is no app.
    std::optional<engine::Reply> listen(const Value& args, engine::EventSink sink) {
        auto app = CloudApp::current();
        if (!app) return engine::Reply{engine::Reply::Kind::Error, {}, cloud::code::kFailedPrecondition, kNoAppMessage};
        cloud::AsyncStore& store = app->store();
        cloud::ListenerId id;
        // A text path selects a document listener. Any other value of path makes the arguments be
        // read as a query.
        if (wire::field(args, "path").isText()) {
            // With "fields", only those fields of the document are read and cross the channel.
            const Value* fields = args.isMap() ? args.asMap().find("fields") : nullptr;
            std::optional<std::vector<std::string>> named;
            // named stays nullopt when fields is absent or null. This differs from an empty list,
            // which is what fields: [] produces.
            if (fields && !fields->isNull()) named = texts(*fields, "a field");
            id = store.listenDocument(
                wire::toPath(wire::field(args, "path")), this,
                [sink](cloud::Result<cloud::DocumentSnapshot> r) {
                    if (r.ok())
                        sink.event(wire::fromSnapshot(r.value()));
                    else
                        sink.error(r.error().code(), r.error().message());
                },
                std::move(named));
        } else {
            // Only what changed crosses the channel; the client keeps the whole result.
            id = store.listenQueryChanges(wire::toQuery(wire::field(args, "query")), this, [sink](cloud::Result<cloud::QueryChanges> r) {
                if (r.ok())
                    sink.event(wire::fromQueryChanges(r.value()));
                else
                    sink.error(r.error().code(), r.error().message());
            });
        }
        // The app is held weakly, so a recorded listener does not keep the app alive.
        listeners_[sink.id()] = {app, id};
        return std::nullopt;
    }

    void cancel(std::uint64_t sinkId) {
        auto it = listeners_.find(sinkId);
        if (it == listeners_.end()) return;
        // If the app has already been destroyed, nothing is cancelled and only the entry is
        // erased.
        if (auto app = it->second.app.lock()) app->store().cancel(it->second.id);
        listeners_.erase(it);
    }

    // Stops each listener that is still recorded and whose app still exists.
    ~DatabasePlugin() override {
        for (auto& [sinkId, l] : listeners_)
            if (auto app = l.app.lock()) app->store().cancel(l.id);
    }

private:
    // One open listener: the app whose store started it, and the store's id for it.
    struct Live {
        std::weak_ptr<CloudApp> app;
        cloud::ListenerId id;
    };
    std::map<std::uint64_t, Live> listeners_;
};

}  // namespace

// The registrar keeps the shared_ptr, and the handlers capture only the raw pointer p. p therefore
// stays valid only as long as the registrar keeps the plugin.
void DatabasePluginRegister(engine::PluginRegistrar& registrar) {
    auto plugin = std::make_shared<DatabasePlugin>();
    registrar.keep(plugin);
    DatabasePlugin* p = plugin.get();
    registrar.messenger().setMethodHandler(
        kDatabaseChannel,
        [p](const std::string& method, const Value& args, engine::MethodResult result) { p->handle(method, args, std::move(result)); });
    registrar.messenger().setStreamHandler(kSnapshotsChannel,
                                           {[p](const Value& args, engine::EventSink sink) { return p->listen(args, std::move(sink)); },
                                            [p](std::uint64_t id) { p->cancel(id); }});
}

}  // namespace plugins

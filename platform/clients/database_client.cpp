/*
 * Turns each database operation into a message for the host's database channel, or a subscription
 * on its snapshots channel, and converts the replies back with the wire helpers. One-off reads and
 * writes await callChannel, so failures surface at the co_await. Listeners go through
 * messenger().listen with callbacks that send stream errors and thrown cloud::Error to one
 * handler. Query builders return changed copies, and a Transaction buffers its reads and writes
 * for a single commit.
 */
#include "database_client.h"

#include "channel_call.h"
#include "clients_log.h"
#include "query_match.h"
#include "database_plugin.h"
#include "wire_format.h"

namespace clients {
namespace wire = cloud::wire;

namespace {

// Without a handler of the caller's own, listener failures are logged as warnings on the clients
// category rather than lost.
ErrorHandler reportTo(ErrorHandler onError) {
    return onError ? onError : [](const cloud::Error& e) { qCWarning(clients::lcClients, "Listener failed: %s", e.what()); };
}

// Only a cloud::Error thrown by onEvent is caught and reported; other exceptions pass through.
// Stream errors arrive as a code and a message and are wrapped into a cloud::Error for the same
// handler. The third callback slot is left empty.
engine::StreamCallbacks callbacks(std::function<void(const Value&)> onEvent, ErrorHandler onError) {
    ErrorHandler report = reportTo(std::move(onError));
    return {[onEvent, report](const Value& v) {
                try {
                    onEvent(v);
                } catch (const cloud::Error& e) {
                    report(e);
                }
            },
            [report](const std::string& code, const std::string& message) { report(cloud::Error(code, message)); },
            {}};
}

// Messages are built outside the coroutines: GCC 12 cannot keep an initializer
// list's array alive across a co_await.
Value pathMessage(const cloud::DocumentPath& path) { return Value(Map{{"path", wire::fromPath(path)}}); }

// The field names travel as an array beside the path; an empty list still sends an empty array.
Value fieldsMessage(const cloud::DocumentPath& path, const std::vector<std::string>& fields) {
    cloud::Array names;
    for (const auto& f : fields) names.emplace_back(f);
    return Value(Map{{"path", wire::fromPath(path)}, {"fields", Value(std::move(names))}});
}

// Writes and the reads they depend on travel together; single writes pass no reads and send an
// empty list.
Value commitMessage(const std::vector<cloud::Write>& writes, const std::vector<cloud::ReadVersion>& reads = {}) {
    return Value(Map{{"writes", wire::fromWrites(writes)}, {"reads", wire::fromReads(reads)}});
}

Value queryMessage(const cloud::Query& q, const std::optional<cloud::Cursor>& after = std::nullopt) {
    return Value(Map{{"query", wire::fromQuery(q)}, {"startAfter", after ? wire::fromCursor(*after) : Value()}});
}

Value aggregateMessage(const cloud::Query& q, const std::vector<std::string>& sums) {
    Array fields(sums.begin(), sums.end());
    return Value(Map{{"query", wire::fromQuery(q)}, {"sums", Value(std::move(fields))}});
}

Value addMessage(const std::string& collection, Map data) {
    return Value(Map{{"collection", Value(collection)}, {"data", Value(std::move(data))}});
}

}  // namespace

QCoro::Task<DocumentSnapshot> DocumentReference::get() const {
    // Both get overloads use the same channel method. Only the message differs, by the presence of
    // a fields entry, and both replies convert the same way.
    const Value reply = co_await callChannel(plugins::kDatabaseChannel, "get", pathMessage(path_));
    co_return wire::toSnapshot(reply);
}

QCoro::Task<DocumentSnapshot> DocumentReference::get(std::vector<std::string> fields) const {
    const Value reply = co_await callChannel(plugins::kDatabaseChannel, "get", fieldsMessage(path_, fields));
    co_return wire::toSnapshot(reply);
}

// set, update and remove each commit a one-element write list with an empty read list, outside any
// transaction.
QCoro::Task<> DocumentReference::set(Map data) const {
    co_await callChannel(plugins::kDatabaseChannel, "commit",
                         commitMessage(std::vector<cloud::Write>(1, cloud::Write::set(path_, std::move(data)))));
}

QCoro::Task<> DocumentReference::update(Map data) const {
    co_await callChannel(plugins::kDatabaseChannel, "commit",
                         commitMessage(std::vector<cloud::Write>(1, cloud::Write::update(path_, std::move(data)))));
}

QCoro::Task<> DocumentReference::remove() const {
    co_await callChannel(plugins::kDatabaseChannel, "commit", commitMessage(std::vector<cloud::Write>(1, cloud::Write::remove(path_))));
}

ListenerRegistration DocumentReference::listen(QObject* context, std::function<void(const DocumentSnapshot&)> onData,
                                               ErrorHandler onError) const {
    return listenWith(pathMessage(path_), context, std::move(onData), std::move(onError));
}

ListenerRegistration DocumentReference::listen(QObject* context, std::vector<std::string> fields,
                                               std::function<void(const DocumentSnapshot&)> onData, ErrorHandler onError) const {
    return listenWith(fieldsMessage(path_, fields), context, std::move(onData), std::move(onError));
}

// Both listen overloads end here. Each raw value is converted inside the wrapped callback, so a
// cloud::Error thrown by the conversion or by onData reaches the error handler.
ListenerRegistration DocumentReference::listenWith(Value message, QObject* context, std::function<void(const DocumentSnapshot&)> onData,
                                                   ErrorHandler onError) {
    return ListenerRegistration(
        messenger().listen(plugins::kSnapshotsChannel, std::move(message), context,
                           callbacks([onData](const Value& v) { onData(wire::toSnapshot(v)); }, std::move(onError))));
}

// Works on a copy, so the original query stays unchanged and can be extended in several
// directions; orderBy and limit do the same.
Query Query::where(const std::string& field, cloud::Filter::Op op, Value value) const {
    Query q = *this;
    q.query_.where(field, op, std::move(value));
    return q;
}

Query Query::orderBy(const std::string& field, bool descending) const {
    Query q = *this;
    q.query_.order(field, descending);
    return q;
}

Query Query::limit(std::size_t n) const {
    Query q = *this;
    q.query_.take(n);
    return q;
}

// The cursor is built from the query as it stands now; an orderBy added later changes the query
// but not this cursor.
Query Query::startAfter(const DocumentSnapshot& document) const {
    Query q = *this;
    q.after_ = cloud::cursorAt(query_, document);
    return q;
}

QCoro::Task<QuerySnapshot> Query::get() const {
    const Value reply = co_await callChannel(plugins::kDatabaseChannel, "query", queryMessage(query_, after_));
    co_return QuerySnapshot{wire::toQueryResult(reply).documents};
}

QCoro::Task<cloud::AggregateResult> Query::aggregate(std::vector<std::string> sumFields) const {
    const Value reply = co_await callChannel(plugins::kDatabaseChannel, "aggregate", aggregateMessage(query_, sumFields));
    co_return wire::toAggregateResult(reply);
}

// Built on listenChanges: every delivery sorts the whole held result into the query's order and
// hands it over, not just what changed.
ListenerRegistration Query::listen(QObject* context, std::function<void(const QuerySnapshot&)> onData, ErrorHandler onError) const {
    return listenChanges(
        context, [onData](const QueryChanges& c) { onData(QuerySnapshot{c.docs()}); }, std::move(onError));
}

QCoro::Task<cloud::LastEntryTally> Query::tallyLastEntries(cloud::LastEntryRule rule) const {
    const Value message(Map{{"query", wire::fromQuery(query_)}, {"rule", wire::fromLastEntryRule(rule)}});
    const Value reply = co_await callChannel(plugins::kDatabaseChannel, "tallyLastEntries", message);
    co_return wire::toLastEntryTally(reply);
}

ListenerRegistration Query::listenChanges(QObject* context, std::function<void(const QueryChanges&)> onChanges,
                                          ErrorHandler onError) const {
    // The result kept across deliveries, shared by every copy of the callback. Each change set is
    // applied to it before onChanges runs, so byId, size and docs show the state after that
    // delivery.
    auto held = std::make_shared<cloud::LiveResult>();
    // The subscription carries a null path and the query only. after_ is never sent, which is why
    // startAfter has no effect on a listener.
    return ListenerRegistration(messenger().listen(plugins::kSnapshotsChannel,
                                                   Value(Map{{"path", Value()}, {"query", wire::fromQuery(query_)}}), context,
                                                   callbacks(
                                                       [onChanges, held, q = query_](const Value& v) {
                                                           const cloud::QueryChanges changes = wire::toQueryChanges(v);
                                                           held->apply(changes);
                                                           // QueryChanges only holds references to changes,
                                                           // held and q, so it is valid just during this call
                                                           // and must not be kept by onChanges.
                                                           onChanges(QueryChanges(changes, *held, q));
                                                       },
                                                       std::move(onError))));
}

QCoro::Task<DocumentReference> CollectionReference::add(Map data) const {
    const Value reply = co_await callChannel(plugins::kDatabaseChannel, "add", addMessage(name_, std::move(data)));
    // The reply is the new document's path; its collection and generated id form the returned
    // reference.
    const auto path = wire::toPath(reply);
    co_return DocumentReference(path.collection, path.id);
}

QCoro::Task<DocumentSnapshot> Transaction::get(const DocumentReference& ref) {
    // checkReadAllowed runs before the read is sent and noteRead after the snapshot arrives. A
    // failed read throws at the co_await and records nothing; the buffered reads later go with the
    // commit.
    buffer_.checkReadAllowed();
    DocumentSnapshot s = co_await ref.get();
    buffer_.noteRead(s);
    co_return s;
}

QCoro::Task<DocumentSnapshot> Transaction::get(const DocumentReference& ref, std::vector<std::string> fields) {
    buffer_.checkReadAllowed();
    DocumentSnapshot s = co_await ref.get(std::move(fields));
    buffer_.noteRead(s);
    co_return s;
}

Database& Database::instance() {
    static Database db;
    return db;
}

QCoro::Task<cloud::Version> Database::commit(const Transaction& tx) {
    // A transaction that wrote nothing sends no commit and reports version 0, as does a commit
    // reply that is not an integer.
    if (tx.buffer_.writes().empty()) co_return 0;
    const Value reply = co_await callChannel(plugins::kDatabaseChannel, "commit", commitMessage(tx.buffer_.writes(), tx.buffer_.reads()));
    co_return reply.isInteger() ? reply.asInteger() : 0;
}

// Errors other than aborted return false and are rethrown unchanged. An abort is retried while
// mayRetryTransaction allows from the start time. Past that, it becomes a new aborted error
// counting the attempts, for example "gave up after 4 attempts" when the fourth try aborts too
// late.
bool Database::retry(const cloud::Error& e, int attempt, std::chrono::steady_clock::time_point started) {
    if (e.code() != cloud::code::kAborted) return false;
    if (cloud::mayRetryTransaction(started)) return true;
    throw cloud::Error(cloud::code::kAborted,
                       "The transaction gave up after " + std::to_string(attempt) + " attempts because its documents kept changing");
}

// Wraps the void handler into one returning true so that the templated retry loop does the work;
// the bool result is discarded.
QCoro::Task<> Database::runTransaction(std::function<QCoro::Task<>(Transaction&)> handler) {
    // Named, not written inline in the co_await: GCC 12 destroys a lambda that is
    // converted to std::function inside a co_await expression twice.
    std::function<QCoro::Task<bool>(Transaction&)> asBool = [handler](Transaction& tx) -> QCoro::Task<bool> {
        co_await handler(tx);
        co_return true;
    };
    co_await runTransaction<bool>(std::move(asBool));
}

}  // namespace clients

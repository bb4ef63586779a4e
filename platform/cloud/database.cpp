/*
 * Gives Database's overridable members default bodies built on get(), query() and the value codec,
 * plus a ChangeSignal that only polls. Listing encodes each queried document so that
 * listCollection decodes it the same way as a backend's stored form. Aggregates, tallies and
 * cursor paging run the whole query and then fold or filter its documents in memory.
 */
#include "database.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "error.h"
#include "query_match.h"
#include "value_codec.h"
#include "write_apply.h"

namespace cloud {
namespace {

// Looks again every `interval`: for backends that cannot be told about other
// processes' commits, and as the safety net of those that can.
class PollingSignal final : public ChangeSignal {
public:
    explicit PollingSignal(std::chrono::milliseconds interval) : interval_(interval) {}
    void wait() override {
        std::unique_lock lock(mutex_);
        // The predicate ends the wait early only on interrupt; otherwise it returns after
        // interval_, which bounds how long any wait() lasts.
        wake_.wait_for(lock, interval_, [&] { return interrupted_; });
        // Cleared after waking so one interrupt() ends one wait(). An interrupt() made while
        // nobody waits stays set and ends the next wait() at once.
        interrupted_ = false;
    }
    void interrupt() override {
        {
            // Set under the lock so that a waiter between checking the predicate and sleeping
            // cannot miss it.
            std::lock_guard lock(mutex_);
            interrupted_ = true;
        }
        wake_.notify_all();
    }

private:
    const std::chrono::milliseconds interval_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool interrupted_ = false;
};

}  // namespace

std::unique_ptr<ChangeSignal> pollingChangeSignal(std::chrono::milliseconds interval) { return std::make_unique<PollingSignal>(interval); }

void Database::forEachDocument(const std::string& collection, const std::function<bool(const EncodedDocument&)>& visit) {
    auto documents = query(Query{collection}).documents;
    // Sorted by id so the visit order is id order, whatever order query() returns.
    std::sort(documents.begin(), documents.end(), [](const auto& a, const auto& b) { return a.id() < b.id(); });
    for (const auto& d : documents) visit({d.path, d.version, encodeMap(d.data)});
}

std::vector<ListedDocument> Database::listCollection(const std::string& collection) {
    std::vector<ListedDocument> listed;
    forEachDocument(collection, [&](const EncodedDocument& d) {
        // Starts as a non-existing snapshot at version 0. Its fields are filled only once
        // decodeDocument succeeds, so a damaged document stays non-existing, with its message in
        // damage.
        ListedDocument one{{d.path, false, {}, 0}, {}};
        try {
            one.snapshot.data = decodeDocument(d.path, d.data);
            one.snapshot.exists = true;
            one.snapshot.version = d.version;
        } catch (const Error& e) {
            one.damage = e.message();
        }
        const bool read = one.damage.empty();
        listed.push_back(std::move(one));
        // False marks this document as damaged for forEachDocument; the listing still keeps the
        // entry.
        return read;
    });
    return listed;
}

std::unique_ptr<ChangeSignal> Database::changeSignal() { return pollingChangeSignal(kChangePollInterval); }

DocumentSnapshot Database::getFields(const DocumentPath& path, const std::vector<std::string>& fields) {
    DocumentSnapshot whole = get(path);
    Map part;
    // Named fields the document lacks are simply absent, and a name given twice still sets the
    // field once.
    for (const auto& [key, value] : whole.data)
        if (std::find(fields.begin(), fields.end(), key) != fields.end()) part.set(key, value);
    whole.data = std::move(part);
    return whole;
}

AggregateResult Database::aggregate(const Query& q, const std::vector<std::string>& sumFields) {
    AggregateResult out;
    out.sums.resize(sumFields.size());
    for (const auto& d : query(q).documents) addToAggregate(out, sumFields, d.data);
    return out;
}

LastEntryTally Database::tallyLastEntries(const Query& q, const LastEntryRule& rule) {
    LastEntryTally out;
    LocalOffsets offsets;
    for (const auto& d : query(q).documents) addToTally(out, rule, d.data.find(rule.field), offsets);
    return out;
}

QueryResult Database::queryAfter(const Query& q, const Cursor& after) {
    validateCursor(q, after);
    Query unlimited = q;
    // The limit is dropped so that documents before the cursor do not use it up. With limit 10 and
    // a cursor at the 5th document, the query runs unlimited and the loop keeps documents 6 to 15.
    unlimited.limit.reset();
    QueryResult all = query(unlimited);
    QueryResult out;
    for (auto& d : all.documents) {
        // The limit counts only documents kept after the cursor.
        if (q.limit && out.documents.size() >= *q.limit) break;
        if (comesAfter(q, d.data, d.id(), after)) out.documents.push_back(std::move(d));
    }
    return out;
}

}  // namespace cloud

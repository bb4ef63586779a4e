/*
 * Runs optimistic transactions: each attempt builds a fresh Transaction, which records its reads
 * with their versions and buffers its writes, then hands both to Database::commit. An aborted
 * error from the handler or the commit starts another attempt after a jittered pause, as long as
 * the budget, counted from before the first attempt, lasts. Any other error leaves at once.
 */
#include "transaction.h"

#include <algorithm>
#include <random>
#include <thread>

#include "error.h"

namespace cloud {

bool mayRetryTransaction(std::chrono::steady_clock::time_point started, std::chrono::steady_clock::duration budget) {
    return std::chrono::steady_clock::now() - started < budget;
}

void TransactionBuffer::checkReadAllowed() const {
    if (!writes_.empty()) throw Error(code::kInvalidArgument, "A transaction must do all its reads before its writes");
}

void TransactionBuffer::noteRead(const DocumentSnapshot& s) {
    // Only the first read of a path is recorded. A later read that sees another version aborts
    // this attempt, which runTransaction then retries.
    auto known = std::find_if(reads_.begin(), reads_.end(), [&](const ReadVersion& r) { return r.path == s.path; });
    if (known == reads_.end()) {
        reads_.push_back({s.path, s.version});
    } else if (known->version != s.version) {
        throw Error(code::kAborted, "The document " + s.path.toString() + " changed during the transaction");
    }
}

DocumentSnapshot Transaction::get(const DocumentPath& path) {
    checkReadAllowed();
    DocumentSnapshot s = db_.get(path);
    noteRead(s);
    return s;
}

std::chrono::microseconds retryPause(int attempt) {
    // Full jitter: rivals that collided spread out instead of colliding again.
    thread_local std::minstd_rand random{std::random_device{}()};
    const int doublings = std::clamp(attempt - 1, 0, 20);  // the ceiling is reached long before the shift overflows
    // Attempt 1 draws from [0, 25 ms] and attempt 3 from [0, 100 ms]; from attempt 5 on, 25000 <<
    // 4 = 400000 meets the ceiling.
    const auto ceiling = std::min<std::int64_t>(kRetryBackoffCeiling.count(), kRetryBackoffBase.count() << doublings);
    return std::chrono::microseconds(std::uniform_int_distribution<std::int64_t>(0, ceiling)(random));
}

int runTransaction(Database& db, const std::function<void(Transaction&)>& handler, std::chrono::steady_clock::duration budget) {
    const auto started = std::chrono::steady_clock::now();
    for (int attempt = 1;; ++attempt) {
        Transaction tx(db);
        try {
            handler(tx);
            // An attempt that wrote nothing skips the commit and succeeds.
            if (!tx.writes().empty()) db.commit(tx.writes(), tx.reads());
            return attempt;
        } catch (const Error& e) {
            if (e.code() != code::kAborted) throw;
            if (!mayRetryTransaction(started, budget))
                throw Error(code::kAborted,
                            "The transaction gave up after " + std::to_string(attempt) + " attempts because its documents kept changing");
            std::this_thread::sleep_for(retryPause(attempt));
        }
    }
}

}  // namespace cloud

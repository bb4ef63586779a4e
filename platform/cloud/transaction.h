#pragma once

// Optimistic transactions: the handler reads through the transaction, which notes
// each document's version, and buffers its writes; the commit applies them only if
// none of the documents read has changed since. On a conflict the handler runs
// again after a random pause that grows with each attempt, for as long as the
// transaction's time allows (kTransactionDeadline): however many rivals there are, each
// attempt has its chance, so a transaction gives up only when its documents have kept
// changing under it for all that time, not after a fixed number of lost races.

#include <chrono>
#include <functional>
#include <vector>

#include "database.h"

namespace cloud {

inline constexpr std::chrono::seconds kTransactionDeadline{30};
// The pause before attempt n+1 is drawn from [0, min(ceiling, base * 2^(n-1))].
inline constexpr std::chrono::microseconds kRetryBackoffBase{25000};
inline constexpr std::chrono::microseconds kRetryBackoffCeiling{400000};

// Whether another attempt is allowed for a transaction started at `started`.
bool mayRetryTransaction(std::chrono::steady_clock::time_point started, std::chrono::steady_clock::duration budget = kTransactionDeadline);
// The pause before another attempt after `attempt` attempts have failed.
std::chrono::microseconds retryPause(int attempt);

// The bookkeeping of one attempt, whoever does the reading: the versions read
// and the writes buffered for the commit.
class TransactionBuffer {
public:
    // Before a read: reads must come before the writes, as in any optimistic transaction.
    void checkReadAllowed() const;
    // After a read: a document read twice must not have changed in between.
    void noteRead(const DocumentSnapshot& snapshot);
    void set(const DocumentPath& path, Map data) { writes_.push_back(Write::set(path, std::move(data))); }
    void update(const DocumentPath& path, Map data) { writes_.push_back(Write::update(path, std::move(data))); }
    void remove(const DocumentPath& path) { writes_.push_back(Write::remove(path)); }

    [[nodiscard]] const std::vector<Write>& writes() const { return writes_; }
    [[nodiscard]] const std::vector<ReadVersion>& reads() const { return reads_; }

private:
    std::vector<Write> writes_;
    std::vector<ReadVersion> reads_;
};

class Transaction : public TransactionBuffer {
public:
    explicit Transaction(Database& db) : db_(db) {}
    DocumentSnapshot get(const DocumentPath& path);

private:
    Database& db_;
};

// Runs `handler` until its commit succeeds. An exception from the handler ends the
// call at once and writes nothing; contention that outlasts `budget` fails with "aborted".
// Returns the number of attempts used.
int runTransaction(Database& db, const std::function<void(Transaction&)>& handler,
                   std::chrono::steady_clock::duration budget = kTransactionDeadline);

}  // namespace cloud

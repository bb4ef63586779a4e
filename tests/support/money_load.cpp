/*
 * Drives a store with concurrent money traffic and checks that no money is lost or made. Player
 * documents are seeded first, optionally after creating sign-in accounts whose uids become the
 * document ids. Then one thread per player and one administrator thread each open their own store,
 * signing in if asked, and wait on a latch so the timed window starts only when all are ready.
 * Players stake, record rounds, win payouts and request deposits; the administrator approves
 * pending requests. After all threads join, each balance and history length is compared with what
 * the threads recorded as succeeded, and every difference counts as a mismatch.
 */
#include "money_load.h"

#include <atomic>
#include <latch>
#include <map>
#include <mutex>
#include <random>
#include <semaphore>
#include <thread>

#include "auth_service.h"
#include "error.h"
#include "store_backend.h"
#include "temp_dir.h"
#include "transaction.h"

using namespace cloud;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kStartBalance = 1000.0;

// Only operations that succeeded are added here, so the final check compares the store with what
// was acknowledged.
struct PlayerTally {
    double stakes = 0, payouts = 0;
    long rounds = 0;
    MoneyLoadResult counts;
};

std::string playerId(int i) { return "player" + std::to_string(i); }
// The accounts of a load with sign-ins: the players', then (index -1) the administrator's.
std::string emailOf(int i) { return i < 0 ? "admin@load.example" : "player" + std::to_string(i) + "@load.example"; }
std::string passwordOf(int i) { return "load-password-" + std::to_string(i); }
// Password hashing takes memory (argon2id): a few at a time.
std::counting_semaphore<4> hashing{4};

// Runs one store call, timing it and counting how it ended. False when it failed.
template <class F>
bool timed(MoneyLoadResult& r, F&& call) {
    // An abort counts as refused; a failed precondition (a business refusal such as insufficient
    // balance) counts as neither refused nor an error. Only successful calls add a latency.
    // Exceptions that are not Error propagate.
    const auto t0 = Clock::now();
    try {
        call();
    } catch (const Error& e) {
        if (e.code() == code::kAborted)
            ++r.refused;
        else if (e.code() != code::kFailedPrecondition)
            ++r.errors;
        return false;
    }
    r.latencyMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    ++r.operations;
    return true;
}

// A read-modify-write of the balance inside one transaction, so concurrent changes to the same
// document cannot be lost.
void addTo(Database& db, const DocumentPath& p, double amount) {
    runTransaction(db, [&](Transaction& tx) {
        const double b = tx.get(p).field("walletBalance")->asNumber();
        tx.update(p, {{"walletBalance", Value(b + amount)}});
    });
}

void play(Database& db, const std::string& id, int index, Clock::time_point until, PlayerTally& tally) {
    const DocumentPath me{"users", id};
    // The seed depends only on the index, so a player's choices repeat from run to run.
    std::minstd_rand random(static_cast<unsigned>(index * 7919 + 1));
    while (Clock::now() < until) {
        // A moment between one player's actions, as between taps: the administrator's
        // approvals get their turn at the player's document.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 20));
        // Eight values out of ten take the stake path; the rest ask for a deposit.
        if (random() % 10 < 8) {
            // A stake of 10 to 50.
            const double stake = 10.0 + static_cast<double>(random() % 41);
            const bool staked = timed(tally.counts, [&] {
                runTransaction(db, [&](Transaction& tx) {
                    const double b = tx.get(me).field("walletBalance")->asNumber();
                    if (b < stake) throw Error(code::kFailedPrecondition, "Insufficient balance");
                    tx.update(me, {{"walletBalance", Value(b - stake)}});
                });
            });
            // A refused stake is neither counted nor followed by a round.
            if (!staked) continue;
            tally.stakes += stake;
            // The round name uses the number of rounds recorded so far, for example "<id>-0" for
            // the first.
            const std::string round = me.id + "-" + std::to_string(tally.rounds);
            // The history entry is a separate commit; rounds counts only entries whose commit
            // succeeded, which the final check compares with the history length.
            if (timed(tally.counts, [&] {
                    db.commit({Write::update(
                        me, {{"gameHistory", Value(ArrayUnion{{Value(Map{{"round", Value(round)}, {"betAmount", Value(stake)}})}})}})});
                }))
                ++tally.rounds;
            // Half the time the round pays twice the stake, counted only when the transaction
            // committed.
            if (random() % 2 && timed(tally.counts, [&] { addTo(db, me, 2 * stake); })) tally.payouts += 2 * stake;
        } else {
            // A request of 100 to 500.
            const double amount = 100.0 + static_cast<double>(random() % 401);
            timed(tally.counts, [&] {
                runTransaction(db, [&](Transaction& tx) {
                    const auto s = tx.get(me);
                    // Only one request may be pending; the administrator resets it to zero on
                    // approval.
                    if (s.field("depositRequest")->asNumber() > 0) throw Error(code::kFailedPrecondition, "A request is pending");
                    tx.update(me, {{"depositRequest", Value(amount)}});
                });
            });
        }
    }
}

void administer(Database& db, Clock::time_point until, std::map<std::string, double>& accepted, MoneyLoadResult& counts) {
    const auto pending = Query("users").where("depositRequest", Filter::Op::Greater, Value(0.0));
    while (Clock::now() < until) {
        QueryResult found;
        // A failed query skips to the next pass.
        if (!timed(counts, [&] { found = db.query(pending); })) continue;
        for (const auto& d : found.documents) {
            double amount = 0;
            if (timed(counts, [&] {
                    runTransaction(db, [&](Transaction& tx) {
                        const auto s = tx.get(d.path);
                        // The amount is read inside the transaction; a request already approved
                        // reads zero and is refused, so nothing is credited twice.
                        amount = s.field("depositRequest")->asNumber();
                        if (amount <= 0) throw Error(code::kFailedPrecondition, "Already handled");
                        tx.update(d.path, {{"walletBalance", Value(s.field("walletBalance")->asNumber() + amount)},
                                           {"depositRequest", Value(0.0)}});
                    });
                })) {
                accepted[d.path.id] += amount;
                ++counts.depositsApproved;
            }
        }
        // Waits only when nothing was pending, so approvals keep up under load.
        if (found.documents.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Seconds, admitted and mismatches are not merged; runMoneyLoad sets them itself.
void merge(MoneyLoadResult& into, const MoneyLoadResult& from) {
    into.operations += from.operations;
    into.refused += from.refused;
    into.errors += from.errors;
    into.depositsApproved += from.depositsApproved;
    into.latencyMs.insert(into.latencyMs.end(), from.latencyMs.begin(), from.latencyMs.end());
}

}  // namespace

// One player's (or, index -1, the administrator's) way into the store.
struct Seat {
    std::unique_ptr<StoreBackend> backend;
    std::unique_ptr<AuthService> auth;
};

MoneyLoadResult runMoneyLoad(const std::string& location, int players, std::chrono::milliseconds duration,
                             const std::string& programLocation) {
    // This store seeds the documents and reads them back for the final check.
    auto backend = openStore(location);
    Database& db = backend->database();
    const bool signedIn = !programLocation.empty();
    // The players' documents are users/<uid>: with sign-ins, the uids of their accounts.
    std::vector<std::string> ids(static_cast<std::size_t>(players));
    for (int i = 0; i < players; ++i) ids[static_cast<std::size_t>(i)] = playerId(i);
    if (signedIn) {
        std::vector<std::thread> makers;
        // The counter starts at -1 so that the administrator's account is created too; next++ on
        // the atomic hands each index to exactly one of the four threads.
        std::atomic<int> next{-1};
        for (int t = 0; t < 4; ++t)
            makers.emplace_back([&] {
                auto own = openStore(location);
                for (int i = next++; i < players; i = next++) {
                    const AuthUser user = createAccount(own->accounts(), emailOf(i), passwordOf(i));
                    // The administrator's uid is not kept in ids.
                    if (i >= 0) ids[static_cast<std::size_t>(i)] = user.uid;
                }
            });
        for (auto& t : makers) t.join();
        addDocument(db, "admin", {{"email", Value(emailOf(-1))}});
    }
    // Seeded in batches of 100: 250 players take commits of 100, 100 and 50.
    for (int start = 0; start < players; start += 100) {
        std::vector<Write> writes;
        for (int i = start; i < std::min(players, start + 100); ++i)
            writes.push_back(
                Write::set({"users", ids[static_cast<std::size_t>(i)]},
                           {{"walletBalance", Value(kStartBalance)}, {"depositRequest", Value(0.0)}, {"gameHistory", Value(Array{})}}));
        db.commit(writes);
    }

    // Everybody opens the store (and signs in) first; then the clock starts.
    TempDir sessions;
    // With sign-ins a seat opens programLocation; a failed sign-in releases its hashing slot
    // before rethrowing, so the other seats do not wait forever for it.
    auto seat = [&](int index) {
        Seat s;
        s.backend = openStore(signedIn ? programLocation : location);
        if (signedIn) {
            s.auth = std::make_unique<AuthService>(s.backend->accounts(), sessions.path() / ("session" + std::to_string(index)));
            hashing.acquire();
            try {
                s.auth->signIn(emailOf(index), passwordOf(index));
            } catch (...) {
                hashing.release();
                throw;
            }
            hashing.release();
        }
        return s;
    };
    std::vector<PlayerTally> tallies(static_cast<std::size_t>(players));
    std::map<std::string, double> accepted;
    MoneyLoadResult adminCounts;
    std::atomic<long> admitted{0};
    // ready counts the players plus the administrator; go is released once, by this thread.
    std::latch ready(players + 1), go(1);
    // Written before go.count_down, so each worker reads it only after go.wait.
    Clock::time_point until;
    std::vector<std::thread> threads;
    // A seat that fails still counts down ready, or ready.wait would never return; it then does no
    // work.
    auto seated = [&](int index, MoneyLoadResult& counts, const std::function<void(Database&)>& work) {
        Seat s;
        try {
            s = seat(index);
            ++admitted;
        } catch (const Error&) {
            ++counts.errors;  // could not even open the store, or sign in
        }
        ready.count_down();
        go.wait();
        if (!s.backend) return;
        try {
            work(s.backend->database());
        } catch (const Error&) {
            ++counts.errors;
        }
    };
    for (int i = 0; i < players; ++i)
        threads.emplace_back([&, i] {
            auto& tally = tallies[static_cast<std::size_t>(i)];
            seated(i, tally.counts, [&](Database& own) { play(own, ids[static_cast<std::size_t>(i)], i, until, tally); });
        });
    threads.emplace_back([&] { seated(-1, adminCounts, [&](Database& own) { administer(own, until, accepted, adminCounts); }); });
    ready.wait();
    const auto t0 = Clock::now();
    until = t0 + duration;
    go.count_down();
    for (auto& t : threads) t.join();

    MoneyLoadResult result;
    // Measured from the start to the last join, so it includes operations still running when the
    // window closed.
    result.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    result.admitted = admitted;
    merge(result, adminCounts);
    for (int i = 0; i < players; ++i) {
        const auto& t = tallies[static_cast<std::size_t>(i)];
        const std::string& id = ids[static_cast<std::size_t>(i)];
        merge(result, t.counts);
        const auto s = db.get({"users", id});
        // For example, 1000 + 300 accepted − 90 staked + 40 paid = 1250. Every amount is a whole
        // number, so the double sums are exact and != is a fair test.
        const double expected = kStartBalance + accepted[id] - t.stakes + t.payouts;
        if (s.field("walletBalance")->asNumber() != expected) ++result.mismatches;
        if (static_cast<long>(s.field("gameHistory")->asArray().size()) != t.rounds) ++result.mismatches;
    }
    return result;
}

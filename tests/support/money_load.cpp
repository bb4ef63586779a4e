#include "money_load.h"

#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "error.h"
#include "store_backend.h"
#include "transaction.h"

using namespace cloud;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kStartBalance = 1000.0;

struct PlayerTally {
    double stakes = 0, payouts = 0;
    long rounds = 0;
    MoneyLoadResult counts;
};

std::string playerId(int i) { return "player" + std::to_string(i); }

// Runs one store call, timing it and counting how it ended. False when it failed.
template <class F>
bool timed(MoneyLoadResult& r, F&& call) {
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

void addTo(Database& db, const DocumentPath& p, double amount) {
    runTransaction(db, [&](Transaction& tx) {
        const double b = tx.get(p).field("walletBalance")->asNumber();
        tx.update(p, {{"walletBalance", Value(b + amount)}});
    });
}

void play(const std::string& location, int index, Clock::time_point until, PlayerTally& tally) {
    auto backend = openStore(location);
    Database& db = backend->database();
    const DocumentPath me{"users", playerId(index)};
    std::minstd_rand random(static_cast<unsigned>(index * 7919 + 1));
    while (Clock::now() < until) {
        // A moment between one player's actions, as between taps: the administrator's
        // approvals get their turn at the player's document.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 20));
        if (random() % 10 < 8) {
            const double stake = 10.0 + static_cast<double>(random() % 41);
            const bool staked = timed(tally.counts, [&] {
                runTransaction(db, [&](Transaction& tx) {
                    const double b = tx.get(me).field("walletBalance")->asNumber();
                    if (b < stake) throw Error(code::kFailedPrecondition, "Insufficient balance");
                    tx.update(me, {{"walletBalance", Value(b - stake)}});
                });
            });
            if (!staked) continue;
            tally.stakes += stake;
            const std::string round = me.id + "-" + std::to_string(tally.rounds);
            if (timed(tally.counts, [&] {
                    db.commit({Write::update(
                        me, {{"gameHistory", Value(ArrayUnion{{Value(Map{{"round", Value(round)}, {"betAmount", Value(stake)}})}})}})});
                }))
                ++tally.rounds;
            if (random() % 2 && timed(tally.counts, [&] { addTo(db, me, 2 * stake); })) tally.payouts += 2 * stake;
        } else {
            const double amount = 100.0 + static_cast<double>(random() % 401);
            timed(tally.counts, [&] {
                runTransaction(db, [&](Transaction& tx) {
                    const auto s = tx.get(me);
                    if (s.field("depositRequest")->asNumber() > 0) throw Error(code::kFailedPrecondition, "A request is pending");
                    tx.update(me, {{"depositRequest", Value(amount)}});
                });
            });
        }
    }
}

void administer(const std::string& location, Clock::time_point until, std::map<std::string, double>& accepted, MoneyLoadResult& counts) {
    auto backend = openStore(location);
    Database& db = backend->database();
    const auto pending = Query("users").where("depositRequest", Filter::Op::Greater, Value(0.0));
    while (Clock::now() < until) {
        QueryResult found;
        if (!timed(counts, [&] { found = db.query(pending); })) continue;
        for (const auto& d : found.documents) {
            double amount = 0;
            if (timed(counts, [&] {
                    runTransaction(db, [&](Transaction& tx) {
                        const auto s = tx.get(d.path);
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
        if (found.documents.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void merge(MoneyLoadResult& into, const MoneyLoadResult& from) {
    into.operations += from.operations;
    into.refused += from.refused;
    into.errors += from.errors;
    into.depositsApproved += from.depositsApproved;
    into.latencyMs.insert(into.latencyMs.end(), from.latencyMs.begin(), from.latencyMs.end());
}

}  // namespace

MoneyLoadResult runMoneyLoad(const std::string& location, int players, std::chrono::milliseconds duration) {
    auto backend = openStore(location);
    Database& db = backend->database();
    for (int start = 0; start < players; start += 100) {
        std::vector<Write> writes;
        for (int i = start; i < std::min(players, start + 100); ++i)
            writes.push_back(
                Write::set({"users", playerId(i)},
                           {{"walletBalance", Value(kStartBalance)}, {"depositRequest", Value(0.0)}, {"gameHistory", Value(Array{})}}));
        db.commit(writes);
    }

    std::vector<PlayerTally> tallies(static_cast<std::size_t>(players));
    std::map<std::string, double> accepted;
    MoneyLoadResult adminCounts;
    const auto t0 = Clock::now();
    const auto until = t0 + duration;
    std::vector<std::thread> threads;
    for (int i = 0; i < players; ++i)
        threads.emplace_back([&, i] {
            try {
                play(location, i, until, tallies[static_cast<std::size_t>(i)]);
            } catch (const Error&) {
                ++tallies[static_cast<std::size_t>(i)].counts.errors;  // could not even open the store
            }
        });
    threads.emplace_back([&] {
        try {
            administer(location, until, accepted, adminCounts);
        } catch (const Error&) {
            ++adminCounts.errors;
        }
    });
    for (auto& t : threads) t.join();

    MoneyLoadResult result;
    result.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    merge(result, adminCounts);
    for (int i = 0; i < players; ++i) {
        const auto& t = tallies[static_cast<std::size_t>(i)];
        merge(result, t.counts);
        const auto s = db.get({"users", playerId(i)});
        const double expected = kStartBalance + accepted[playerId(i)] - t.stakes + t.payouts;
        if (s.field("walletBalance")->asNumber() != expected) ++result.mismatches;
        if (static_cast<long>(s.field("gameHistory")->asArray().size()) != t.rounds) ++result.mismatches;
    }
    return result;
}

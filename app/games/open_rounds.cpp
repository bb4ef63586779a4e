/*
 * Keeps one record per staked round in the "open_rounds" collection and books rounds left open.
 * begin makes the round in memory, recording writes it inside the stake's transaction, storeResult
 * adds the drawn result, and settling removes it inside the booking's transaction. settleLeftOver
 * queries the player's records and hands each to bookLeftOver, which draws a missing result with
 * drawnNow. InPlay is a process-wide counter: release and whenNoneHeld queue callbacks for the
 * moment it reaches zero, and settled polls that moment with a time bound.
 */
#include "games/open_rounds.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "app_log.h"
#include "database_client.h"
#include "delay.h"
#include "error.h"
#include "games/colour/color_prediction_round.h"
#include "games/crash/aviator_round.h"
#include "games/number/wingo_round.h"
#include "games/spin/spin_round.h"
#include "ids.h"
#include "random.h"

namespace app::rounds {
namespace {

using cloud::Map;
using cloud::Value;

clients::DocumentReference recordOf(const std::string& id) { return clients::Database::instance().collection(kCollection).doc(id); }

// A missing key throws FormatError; a key that is present but null is returned, so callers must
// check its type.
const Value& required(const Map& data, const char* key) {
    const Value* v = data.find(key);
    if (!v) throw FormatError(std::string("An open round has no ") + key);
    return *v;
}

double numberAt(const Map& data, const char* key) {
    const Value& v = required(data, key);
    if (!v.isNumber()) throw FormatError(std::string("An open round's ") + key + " is not a number");
    return v.asNumber();
}

// Absent or null both give an empty string, which is how the non-crash games store no gameId or
// activeGameId. Any other non-text value throws.
std::string textAt(const Map& data, const char* key) {
    const Value* v = data.find(key);
    if (!v || v->isNull()) return {};
    if (!v->isText()) throw FormatError(std::string("An open round's ") + key + " is not text");
    return v->asText();
}

// The draw of a round left open before it was drawn, by its game's rules.
Result drawnNow(const OpenRound& round) {
    fw::Random& random = fw::Random::instance();
    if (round.gameType == wingo::kGameType) {
        // A WinGo round stored with a null pick is drawn as if number 0 had been chosen.
        const int selected = round.pick.value_or(0);
        return wingo::resultOf(selected, wingo::drawNumber(selected, random), round.betAmount);
    }
    if (round.gameType == spin::kGameType) return spin::resultOf(spin::drawSegment(random), round.betAmount);
    // The colour game receives the optional pick as it is, null included.
    if (round.gameType == color::kGameType) return color::resultOf(color::drawColour(random), round.pick, round.betAmount);
    // The crash game: a round still in flight when its program ended never cashed out.
    return aviator::resultOf(false, 1.0, round.betAmount);
}

// Calls the waiting callbacks once none is held.
struct Waiter {
    QPointer<QObject> context;
    std::function<void()> done;
};
// Function-local statics, so the counter and the queue exist before any InPlay is made and are
// shared by the whole process.
int& held() {
    static int n = 0;
    return n;
}
std::vector<Waiter>& waiters() {
    static std::vector<Waiter> w;
    return w;
}
void release() {
    // The count drops on every release, but the queue is only emptied by the release that brings
    // it to zero. Waiters added before then stay queued.
    if (--held() > 0 || waiters().empty()) return;
    // From the event loop, not inside whatever dropped the last holder.
    std::vector<Waiter> due = std::exchange(waiters(), {});
    for (Waiter& w : due) {
        // A context destroyed while waiting drops its callback silently.
        if (!w.context) continue;
        QMetaObject::invokeMethod(
            w.context.data(),
            [done = std::move(w.done)] {
                if (done) done();
            },
            Qt::QueuedConnection);
    }
}

}  // namespace

Map Result::toJson() const {
    Map m;
    m.set("isWin", Value(isWin));
    m.set("resultAmount", Value(resultAmount));
    m.set("payout", Value(payout));
    // A missing multiplier is written as null, which fromJson reads back as empty.
    m.set("multiplier", multiplier ? Value(*multiplier) : Value());
    m.set("drawn", Value(drawn));
    return m;
}

Result Result::fromJson(const Map& stored) {
    Result r;
    const Value& win = required(stored, "isWin");
    if (!win.isBool()) throw FormatError("An open round's isWin is not a bool");
    r.isWin = win.asBool();
    r.resultAmount = numberAt(stored, "resultAmount");
    r.payout = numberAt(stored, "payout");
    if (const Value* m = stored.find("multiplier"); m && !m->isNull()) {
        if (!m->isNumber()) throw FormatError("An open round's multiplier is not a number");
        r.multiplier = m->asNumber();
    }
    // A missing or non-integer drawn value leaves drawn at 0 and does not throw, unlike the other
    // keys.
    if (const Value* d = stored.find("drawn"); d && d->isInteger()) r.drawn = static_cast<int>(d->asInteger());
    return r;
}

Map OpenRound::toJson() const {
    Map m;
    m.set("userId", Value(userId));
    m.set("gameType", Value(gameType));
    m.set("betAmount", Value(betAmount));
    m.set("gameId", Value(gameId));
    m.set("pick", pick ? Value(*pick) : Value());
    m.set("activeGameId", Value(activeGameId));
    // The timestamp comes from the server and is set again on every write of the whole map.
    m.set("openedAt", clients::FieldValue::serverTimestamp());
    // An undrawn round has no result key at all, which fromJson treats the same as null.
    if (result) m.set("result", Value(result->toJson()));
    return m;
}

OpenRound OpenRound::fromJson(const cloud::DocumentSnapshot& stored) {
    const Map& data = stored.data;
    OpenRound r;
    r.id = stored.id();
    r.userId = textAt(data, "userId");
    r.gameType = textAt(data, "gameType");
    r.betAmount = numberAt(data, "betAmount");
    r.gameId = textAt(data, "gameId");
    // Any non-integer pick, including a stored double, reads as no pick.
    if (const Value* p = data.find("pick"); p && p->isInteger()) r.pick = static_cast<int>(p->asInteger());
    r.activeGameId = textAt(data, "activeGameId");
    if (const Value* result = data.find("result"); result && !result->isNull()) {
        if (!result->isMap()) throw FormatError("An open round's result is not a map");
        r.result = Result::fromJson(result->asMap());
    }
    return r;
}

OpenRound begin(std::string uid, std::string gameType, double betAmount) {
    OpenRound r;
    // The id is made on the client, so the record's reference is known before anything is written.
    r.id = cloud::randomAlphanumeric(cloud::kDocumentIdLength);
    r.userId = std::move(uid);
    r.gameType = std::move(gameType);
    r.betAmount = betAmount;
    return r;
}

AlreadySettled::AlreadySettled() : std::runtime_error("The round has been booked already") {}

AlsoInTransaction recording(OpenRound round, std::optional<Map> activeGame) {
    return [round = std::move(round), activeGame = std::move(activeGame)](clients::Transaction& tx) -> QCoro::Task<> {
        tx.set(recordOf(round.id), round.toJson());
        // The active game document is written only when both a map and an id are given; either one
        // alone writes just the round.
        if (activeGame && !round.activeGameId.empty())
            tx.set(clients::Database::instance().collection("active_games").doc(round.activeGameId), *activeGame);
        co_return;
    };
}

AlsoInTransaction settling(OpenRound round) {
    return [round = std::move(round)](clients::Transaction& tx) -> QCoro::Task<> {
        const clients::DocumentReference ref = recordOf(round.id);
        std::vector<std::string> fields{"userId"};
        // Only userId is fetched: the read only has to put the record into the transaction and
        // tell whether it still exists. Two starts booking the same round therefore cannot both
        // find it.
        const cloud::DocumentSnapshot stored = co_await tx.get(ref, std::move(fields));
        if (!stored.exists) throw AlreadySettled();
        tx.remove(ref);
        if (!round.activeGameId.empty()) {
            Map closing;
            // The active game is closed at the result's multiplier, or at 1.0 when there is no
            // result or no multiplier.
            closing.set("currentMultiplier", Value(round.result && round.result->multiplier ? *round.result->multiplier : 1.0));
            closing.set("active", Value(false));
            tx.update(clients::Database::instance().collection("active_games").doc(round.activeGameId), std::move(closing));
        }
    };
}

QCoro::Task<bool> storeResult(OpenRound& round, Result result) {
    // The result is set in memory before the write, so round carries it even when the function
    // returns false.
    round.result = result;
    Map change;
    change.set("result", Value(result.toJson()));
    const clients::DocumentReference ref = recordOf(round.id);
    try {
        co_await ref.update(std::move(change));
    } catch (const std::exception& e) {
        qCWarning(app::lcApp, "Error storing the round's result: %s", e.what());
        co_return false;
    }
    co_return true;
}

QCoro::Task<> bookLeftOver(OpenRound round) {
    // Held for the whole booking, so an ordinary program end waits for it.
    const InPlay inPlay;
    if (!round.result) round.result = drawnNow(round);
    const Result result = *round.result;
    if (round.gameType == aviator::kGameType) {
        aviator::Round crash;
        crash.uid = round.userId;
        crash.model = std::make_shared<UserModel>();
        crash.model->userId = round.userId;
        crash.gameId = round.gameId;
        crash.bet = round.betAmount;
        // The crash game books through its own path, with a fresh model that carries only the
        // player's id. The payout is credited at the stored multiplier, or 1.0 when there is none.
        co_await aviator::bookResult(crash, result.isWin, result.multiplier.value_or(1.0), result.payout, settling(round));
        co_return;
    }
    // Without a stored gameId, the current epoch milliseconds become the history entry's id.
    const std::string gameId = round.gameId.empty() ? std::to_string(QDateTime::currentMSecsSinceEpoch()) : round.gameId;
    GameHistory entry =
        GameHistory::createNewEntry(gameId, round.gameType, result.isWin, {}, round.betAmount, result.resultAmount, result.multiplier);
    UserModel user;
    user.userId = round.userId;
    // Both calls get settling(round), so the history entry, the payout and the record's removal go
    // into one transaction.
    if (round.gameType == wingo::kGameType)
        co_await user.addGameHistory(std::move(entry), result.payout, settling(round));
    else
        co_await user.appendToHistory(std::move(entry), result.payout, settling(round));
}

QCoro::Task<int> settleLeftOver(std::string uid) {
    int booked = 0;
    try {
        const clients::Query query = clients::Database::instance().collection(kCollection).whereEqualTo("userId", Value(uid));
        const clients::QuerySnapshot open = co_await query.get();
        // Each record is booked on its own: a FormatError from fromJson or a failed booking is
        // logged and the loop moves on, so that record stays open.
        for (const cloud::DocumentSnapshot& doc : open.docs) {
            try {
                co_await bookLeftOver(OpenRound::fromJson(doc));
                ++booked;
            } catch (const AlreadySettled&) {
                // Another instance's start booked it.
            } catch (const std::exception& e) {
                qCWarning(app::lcApp, "Error settling an open round: %s", e.what());
            }
        }
    } catch (const std::exception& e) {
        // A failed query books nothing and gives 0.
        qCWarning(app::lcApp, "Error reading the open rounds: %s", e.what());
    }
    co_return booked;
}

InPlay::InPlay() { ++held(); }

// A copy counts as a second holder, so each copy's destructor balances its own increment.
InPlay::InPlay(const InPlay&) { ++held(); }

InPlay::~InPlay() { release(); }

int InPlay::count() { return held(); }

void InPlay::whenNoneHeld(QObject* context, std::function<void()> done) {
    if (held() == 0) {
        // Even when none is held, done is queued rather than called, so the caller always sees it
        // run later.
        QMetaObject::invokeMethod(
            context, [done = std::move(done)] { done(); }, Qt::QueuedConnection);
        return;
    }
    waiters().push_back({context, std::move(done)});
}

QCoro::Task<> settled(std::chrono::milliseconds bound) {
    if (InPlay::count() == 0) co_return;
    auto over = std::make_shared<bool>(false);
    QObject context;
    // The flag is shared, not a reference to a local, because the queued callback may run after
    // this frame has moved on.
    InPlay::whenNoneHeld(&context, [over] { *over = true; });
    const auto step = std::chrono::milliseconds(20);
    // Polls every 20 ms. With a 1000 ms bound the loop wakes at most 50 times and ends at the
    // first poll after the flag is set.
    for (auto waited = std::chrono::milliseconds(0); !*over && waited < bound; waited += step) co_await fw::delay(step, &context);
}

}  // namespace app::rounds

#pragma once

// The crash game's rules and records: how a round climbs and when it crashes, the
// round id, the stake text, the multiplier bands, and the writes that open, close and
// book a round in users/<uid> and "active_games". The writes here never touch a page,
// so they can run on after the page that started them has gone.

#include <QColor>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "games/open_rounds.h"
#include "models/user_model.h"

namespace fw {
class Random;
}

namespace app::aviator {

inline constexpr const char* kGameType = "aviator";
inline constexpr std::chrono::milliseconds kTickInterval{50};
inline constexpr double kCrashThreshold = 1.2;    // the per-tick crash chance applies from here on
inline constexpr double kMaxMultiplier = 10.0;    // a round crashes when it gets here
inline constexpr double kBaseCrashChance = 0.01;  // scales the crash factor into the chance per tick
inline constexpr double kDemoIncrement = 0.005;
inline constexpr double kDemoTop = 5.0;  // the demo starts again once past this

// multiplier / 5 + 1: 1.24 at 1.20x, 1.4 at 2.00x.
double crashFactor(double multiplier);
// A round's climb per tick: 0.01 up to, not including, 0.02.
double roundIncrement(fw::Random& random);
// Whether a round at `multiplier` crashes at this tick: always from the ceiling on; from
// the threshold on with a chance of crashFactor x 1 %, drawing one real; never below it
// (and then nothing is drawn).
bool crashesThisTick(double multiplier, fw::Random& random);
// The hidden crash timer's delay: 1500 to 4999 ms.
std::chrono::milliseconds crashDelay(fw::Random& random);
// "aviator_<ms since the epoch>_<0..9999>".
std::string makeGameId(std::int64_t epochMs, fw::Random& random);

// The stake field's reading of its text: a decimal number with blanks around it allowed
// ("12", " 2.5 ", ".5", "1e3", "-4", "NaN", "Infinity"); nothing for anything else.
std::optional<double> parseStake(const QString& text);
// A stake a round can be played with: finite and above zero.
bool isPlayableStake(double amount);

// What a multiplier looks like: the big multiplier's and the plane badge's text, whether
// the badge gets its amber border, and the chip of RECENT MULTIPLIERS.
struct Band {
    QColor text;
    bool border = false;
    QColor chip;
};
Band bandFor(double multiplier);

// The writes of a page's player record take turns, each after the last has ended: a
// write builds on the model's lists, holding its own new elements, and one begun while
// another was in flight would take that one's element, not yet stored, for stored.
class WriteTurns {
public:
    struct Awaiter {
        WriteTurns& turns;
        bool await_ready() noexcept;
        void await_suspend(std::coroutine_handle<> waiting);
        void await_resume() noexcept {}
    };
    // Awaited, waits for the turn and holds it until give().
    Awaiter take();
    void give();

private:
    bool busy_ = false;
    std::deque<std::coroutine_handle<>> waiting_;
};

// One round as its writes need it: copied out of the page, so that they do not need it.
struct Round {
    std::optional<std::string> uid;     // the signed-in player, when there is one
    std::shared_ptr<UserModel> model;   // the page's copy of users/<uid>; null without one
    std::shared_ptr<WriteTurns> turns;  // the page's writes of the model, one at a time
    std::string gameId;
    double bet = 0.0;
    rounds::OpenRound open;  // the store's record of the round, from the bet's commit on
    rounds::InPlay inPlay;
};

// What a round that ended at `multiplier` comes to: a cash-out pays `payout`.
rounds::Result resultOf(bool won, double multiplier, double payout);

// The opening multiplier record and the debit of the stake, in one transaction on
// users/<uid> with the round's record and its "active_games" record, so a bet is either
// stored whole or not at all; nothing without a player model. A stake the stored balance
// does not cover fails with InsufficientBalance (wallet_balance.h). The model's lists are
// read only when another writer has changed the record since the model knew it; the model
// then holds what was stored. A failure reaches the caller and leaves the model as it was.
QCoro::Task<> openRoundRecords(Round round);
// Books the round's result in one transaction on users/<uid> (with `also`'s writes): the
// closing multiplier record, the history entry with its running totals, the win or loss
// total and, for a cash-out, the payout added to the stored balance. Either all of it is
// stored or none. As for the opening, the model then holds what was stored, and a failure
// reaches the caller and leaves the model as it was.
QCoro::Task<> bookResult(Round round, bool won, double multiplier, double payout, AlsoInTransaction also = {});
// The bet's bookkeeping: the opening records and the debit (a failure reaches the caller).
// When `abandoned` has been set meanwhile (its page closed), the round is settled as a
// crash at 1.00x before this ends.
QCoro::Task<> openRound(Round round, std::shared_ptr<const bool> abandoned);

// How the end of a round went: its result stored with it (else nothing was booked, and the
// round stays open for the next start), and the booking's failure, if it failed.
struct Ending {
    bool stored = false;
    std::optional<std::string> error;
};
// Ends the round at `multiplier`: stores its result with it, then books it (bookResult) in
// one transaction with the removal of the round's record and the closing of its
// "active_games" record. Not tied to the page.
QCoro::Task<Ending> endRound(Round round, bool won, double multiplier, double payout);
// A round left open by a page that has gone: ended as a crash at `multiplier`. Failures
// are logged.
QCoro::Task<> settleAbandoned(Round round, double multiplier);

}  // namespace app::aviator

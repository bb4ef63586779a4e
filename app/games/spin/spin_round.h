#pragma once

// A spin of the fortune wheel as its money and records need it: the weighted draw, the
// stake taken from the stored balance, and the booking of the result (the payout, then
// the history entry). Nothing here touches the page, so a spin whose page closes is
// still drawn and booked.

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "games/open_rounds.h"
#include "models/user_model.h"

namespace fw {
class Random;
}

namespace app::spin {

inline constexpr const char* kGameType = "Spin Wheel";

// The weighted draw: an index into segments().
int drawSegment(fw::Random& random);
// What a spin that stops on `segment` comes to, as its booking stores it: a positive
// multiplier pays the stake times it; "-1x" books minus the stake and pays nothing.
rounds::Result resultOf(int segment, double stake);

// One spin from the moment its stake is asked for until its result is booked, shared by
// the page and the work that may outlive it.
struct SpinRound {
    enum class Stage { staking, turning, booking };
    // The page's copy of the record (its userId, walletBalance, gameHistory and the version
    // they are known at), kept up by the spin's own writes: the booking appends to the
    // stored history from it while nobody else has written.
    UserModel user;
    double stake = 0.0;
    int segment = 0;
    Stage stage = Stage::staking;
    bool pageGone = false;   // set by the page when it closes before the booking began
    rounds::OpenRound open;  // the store's record of the spin, from the stake's commit on
    rounds::InPlay inPlay;
};

struct Booking {
    double value = 0.0;             // the segment's multiplier
    double amount = 0.0;            // the payout, 0, or minus the stake
    std::optional<double> balance;  // the stored balance after the payout
    std::optional<std::string> creditError;
    GameHistory entry;  // as stored; as made when its write failed
    std::optional<std::string> historyError;
    // The record after the booking; its listsVersion is 0 when another writer came between
    // the spin's writes, and then only a fresh read tells what is stored.
    UserModel user;
};

// Takes the stake from the stored balance (refused, nothing written, when the wheel's
// largest payout could not be credited as a finite number) and gives the new balance; the
// spin's record is stored in the same commit. When the page has closed meanwhile, the spin
// is drawn and booked here before this ends. Failures (a BalanceRefused among them) reach
// the caller; nothing is drawn then.
QCoro::Task<double> takeStake(std::shared_ptr<SpinRound> spin);

// Stores the drawn segment with the spin, before the wheel starts turning towards it. False
// (logged) when it could not be stored.
QCoro::Task<bool> storeDraw(std::shared_ptr<SpinRound> spin);

// Books the spin in one transaction: the history entry appended with its running totals
// from the stored history and, for a positive multiplier, its payout added to the stored
// balance. Failures are reported in the Booking: a refused credit as creditError alone
// (nothing was written), any other failure of a win as both errors, of a loss as
// historyError.
QCoro::Task<Booking> book(std::shared_ptr<SpinRound> spin);

// A spin left by its page: booked, with its failures logged.
QCoro::Task<> bookAbandoned(std::shared_ptr<SpinRound> spin);

}  // namespace app::spin

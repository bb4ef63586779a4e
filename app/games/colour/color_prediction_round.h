#pragma once

// A round of the colour game as its money and records need it, from the stake to the
// booking: the stake taken from the stored balance, the draw, the payout of a win and
// the history entry. Nothing here touches the page, so a round whose page closes after
// its stake was taken is still drawn and booked.

#include <QCoro/QCoroTask>
#include <QRgb>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "games/open_rounds.h"
#include "models/user_model.h"

namespace fw {
class Random;
}

namespace app::color {

inline constexpr const char* kGameType = "Color Prediction";

// The draw: a position among the page's options, each as likely.
int drawColour(fw::Random& random);
// What a round played with `pick` comes to when `drawn` comes up: a match pays twice the
// stake.
rounds::Result resultOf(int drawn, std::optional<int> pick, double stake);
// The position of a colour among the options, if it is one of them.
std::optional<int> positionOf(std::optional<QRgb> colour);

struct ColorRound {
    enum class Stage { staking, staked, booking };
    // The page's copy of the record (its userId, walletBalance, gameHistory and the version
    // they are known at), kept up by the round's own writes: the booking appends to the
    // stored history from it while nobody else has written.
    UserModel user;
    double stake = 0.0;
    std::optional<QRgb> pick;  // the colour the round is played with
    Stage stage = Stage::staking;
    bool pageGone = false;   // set by the page when it closes before the booking began
    rounds::OpenRound open;  // the store's record of the round, from the stake's commit on
    rounds::InPlay inPlay;
};

struct Outcome {
    int drawn = 0;  // index into the page's options
    bool won = false;
    double payout = 0.0;
    bool creditFailed = false;
    bool notStored = false;
    GameHistory entry;  // as stored; as made when its write failed
    // The record after the booking; its listsVersion is 0 when another writer came between
    // the round's writes, and then only a fresh read tells what is stored.
    UserModel user;
};

// Takes the stake from the stored balance (refused, nothing written, when its win could not
// be paid as a finite number) and takes the new balance into the round's copy. When the page has closed meanwhile, the round is drawn and
// booked here before this ends. Failures (a BalanceRefused among them) reach the caller;
// nothing is drawn then.
QCoro::Task<> takeStake(std::shared_ptr<ColorRound> round);

// Draws the colour, stores the result with the round and then, in one transaction with the
// removal of the round's record, appends the history entry with its running totals from
// the stored history and pays twice the stake for a match. A failed booking is logged, and
// for a win reported in the outcome (creditFailed): nothing was written. When the result
// could not be stored, nothing is booked either (notStored): the round stays open in the
// store, to be drawn at the next start.
QCoro::Task<Outcome> drawAndBook(std::shared_ptr<ColorRound> round);

}  // namespace app::color

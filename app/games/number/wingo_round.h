#pragma once

// The rules of a WinGo round that do not depend on the screen: the draw, the payout,
// the visit's results list, the figures read from the stored history, the texts the
// chips and statistics show, and the booking of a drawn round.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "games/open_rounds.h"
#include "models/user_model.h"
#include "models/wallet_balance.h"

namespace fw {
class Random;
}

namespace app::wingo {

inline constexpr const char* kGameType = "WinGo";
inline constexpr double kMultiplier = 9.0;
inline constexpr std::size_t kMaxRecentResults = 10;

// One draw: one time in ten a coin of three sides decides whether the chosen number comes
// up outright; otherwise (and when it does not) any of the ten numbers is drawn.
int drawNumber(int selectedNumber, fw::Random& random);

// The gross payout: the stake times the multiplier on a match, else nothing.
double winnings(double stake, int selectedNumber, int generatedNumber);
// What a draw comes to, as its booking stores it.
rounds::Result resultOf(int selectedNumber, int generatedNumber, double stake);

struct RecentResult {
    int selectedNumber = 0;
    int generatedNumber = 0;
    double betAmount = 0.0;
    double winnings = 0.0;
    QDateTime timestamp;

    [[nodiscard]] bool isWin() const { return selectedNumber == generatedNumber; }
};

// Newest first, at most kMaxRecentResults.
void addRecentResult(std::vector<RecentResult>& results, RecentResult result);

struct HistoryFigures {
    std::int64_t games = 0;
    std::int64_t wins = 0;
    std::int64_t longestWinRun = 0;
};
// Every stored game counts, whatever game it was.
HistoryFigures figuresFrom(const std::vector<GameHistory>& history);

// "0%" before any game, else the rounded share of wins.
QString winRateText(std::int64_t games, std::int64_t wins);
// More than half of the counted games won.
bool winRateIsGood(std::int64_t games, std::int64_t wins);

// "₹" and whole rupees, rounded.
QString rupees(double amount);
// The custom chip: "Custom" while the stake is one of the presets, else "₹" and the
// stake's whole-number part.
QString customChipText(double stake, const std::vector<double>& presets);
bool isPreset(double stake, const std::vector<double>& presets);

// What the custom stake dialog's "Confirm" does with the typed text.
struct CustomAmount {
    enum class Kind { Empty, Invalid, Ignored, Accepted };
    Kind kind = Kind::Empty;
    double value = 0.0;
};
CustomAmount parseCustomAmount(const QString& text);

// The round's history entry, its gameId the present time in milliseconds since the epoch.
GameHistory historyEntry(bool win, const std::vector<GameHistory>& history, double stake, double winnings);

// A round from the tap on its number until its booking, shared by the page and the work
// that may outlive it.
struct Round {
    UserModel user;  // the record its history entry follows on from; its id until the page hands its copy over
    int selectedNumber = 0;
    double stake = 0.0;
    bool staked = false;             // the stake has been taken
    bool pageGone = false;           // set by the page when it closes before the stake was taken
    DocumentVersions stakeVersions;  // where the stake's write stands among others' writes
    rounds::OpenRound open;          // the store's record of the round, from the stake's commit on
    rounds::InPlay inPlay;
};

// What a round's booking came to: the number drawn, the record as the booking left it (on
// a win its balance is the stored one after the payout), or the booking's failure, when
// nothing was booked (the round then stays open in the store, with its result when that
// was stored, for the next start).
struct Settlement {
    int generatedNumber = 0;
    double winnings = 0.0;
    UserModel user;
    std::optional<std::string> error;
};

// Takes the round's stake from the stored balance (refused, nothing written, when its win
// could not be paid or booked as a finite number) and gives the new balance; the round's
// record is stored in the same commit. When the page has closed meanwhile, the round is
// drawn and booked here before this ends. Failures reach the caller; nothing is drawn then.
QCoro::Task<double> takeStake(std::shared_ptr<Round> round);

// Draws the round, stores the result with it and then books the history entry (its
// running totals from the stored history) and the payout in one transaction with the
// removal of the round's record: a win is never stored without its credit, nor a credit
// without its entry. Not tied to the page: once started it runs to its end when the page
// closes on the way.
QCoro::Task<Settlement> drawAndSettle(std::shared_ptr<Round> round);

// A round whose page closed before its draw: drawn and booked without the page. Failures
// are logged.
QCoro::Task<> settleAbandoned(std::shared_ptr<Round> round);

}  // namespace app::wingo

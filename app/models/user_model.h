#pragma once

// The player's record: the document users/<uid>, the history entries and crash-game
// multipliers nested in it, and the operations that create the account and change
// the record.
//
// Number rule: every number key may be stored as an integer or a double; readers
// accept both and hold doubles. The model's own writes store doubles.

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "document.h"
#include "format.h"
#include "value.h"

namespace clients {
class Transaction;
}

namespace app {

// More reads and writes for the transaction of a change of the record, run at each of its
// attempts once the record has been read, before it is written: what has to be stored in the
// same commit as the change (a round's record with its stake, and its removal with its
// booking). A failure it throws writes nothing.
using AlsoInTransaction = std::function<QCoro::Task<>(clients::Transaction&)>;

using TimePoint = fw::Format::TimePoint;

// A document or element that does not have the stored format; nothing is read from it.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class UserRole { user, admin };

const char* roleName(UserRole role);
// Exactly "admin" is the administrator; anything else, or nothing, is a player.
UserRole roleFromStored(const cloud::Value* stored);

struct GameHistory {
    std::string gameId;
    std::string gameType;
    double betAmount = 0.0;
    double resultAmount = 0.0;
    TimePoint timestamp{};
    bool isWin = false;
    std::int64_t totalWins = 0;
    std::int64_t totalLosses = 0;
    double winRate = 0.0;
    std::optional<double> multiplier;

    friend bool operator==(const GameHistory&, const GameHistory&) = default;

    static GameHistory fromJson(const cloud::Value& element);
    [[nodiscard]] cloud::Map toJson() const;

    // The next entry after `history`, with the running totals carried forward from
    // its last element. Writes nothing; the caller adds it.
    static GameHistory createNewEntry(const std::string& gameId, const std::string& gameType, bool isWin,
                                      const std::vector<GameHistory>& history, double betAmount, double resultAmount,
                                      std::optional<double> multiplier = std::nullopt);
    // Sets the running totals (wins, losses, win rate) to follow on from the last element
    // of `history`, counting this entry.
    void carryTotalsFrom(const std::vector<GameHistory>& history);
};

struct GameMultiplier {
    std::string gameId;
    std::string gameType;
    double multiplierValue = 0.0;
    TimePoint timestamp{};
    bool applied = false;

    static GameMultiplier fromJson(const cloud::Value& element);
    [[nodiscard]] cloud::Map toJson() const;
};

class UserModel {
public:
    std::string userId;
    std::string username;
    std::string email;
    double walletBalance = 0.0;
    std::optional<std::string> upiId;
    std::vector<GameHistory> gameHistory;
    double betAmount = 0.0;
    double depositRequest = 0.0;
    double withdrawalRequest = 0.0;
    UserRole userRole = UserRole::user;
    std::optional<std::string> profilePhotoBase64;
    double totalWinAmount = 0.0;
    double totalLossAmount = 0.0;
    std::vector<GameMultiplier> multiplierHistory;
    // The stored document's version at which gameHistory and multiplierHistory were as
    // this model holds them; 0 when unknown. Set by whoever read the lists (with the
    // snapshot's version) and kept up by the partial writes: while nobody else writes,
    // they build on these lists instead of reading the stored ones.
    cloud::Version listsVersion = 0;

    // Throws FormatError for a malformed document.
    static UserModel fromJson(const cloud::Map& data, const std::string& documentId);
    // The 14 keys in their stored order.
    [[nodiscard]] cloud::Map toJson() const;

    // Books a finished game on this record: the entry gets the running totals that follow
    // on from this record's last history entry and is appended; with `countAmounts` its
    // payout (a win) or its stake (a loss) is added to totalWinAmount or totalLossAmount.
    // Run on the stored record inside the transaction that writes it, so that the totals
    // follow what is stored, not a copy read earlier. Throws NotFiniteAmount, changing
    // nothing, when an amount of the entry or a total would not be a finite number.
    // Gives the entry as appended.
    GameHistory bookGame(GameHistory entry, bool countAmounts);

    // Creates the account (which signs it in) and its document. Null on any failure,
    // after printing why; an account whose document could not be written is removed
    // again, so the address can register anew.
    static QCoro::Task<std::optional<UserModel>> registerUser(std::string email, std::string password, std::string username);

    // The partial writes change the model first, then the stored document. Each is
    // one transaction on the stored document, so a change made elsewhere since this
    // model was read is kept: the balance change is applied to the stored balance,
    // entries are appended to the stored lists and amounts added to the stored
    // totals. Afterwards the model holds what was stored. A failure reaches the
    // caller; the model's own change stays.
    //
    // The balance change follows the rule of wallet_balance.h on the stored balance (a
    // refused change fails with its BalanceRefused and writes nothing). A history entry
    // gets its running totals from the stored history (bookGame).
    //
    // A payout above 0 given with the entry is credited to the stored balance by that rule
    // in the same transaction, so the record never holds a win without its credit.
    QCoro::Task<> updateWalletBalance(bool isCredit, double amount);
    QCoro::Task<> addGameHistory(GameHistory entry, double payout = 0.0, AlsoInTransaction also = {});
    // Like addGameHistory, but leaves totalWinAmount and totalLossAmount alone: for the
    // games whose results those sums do not count.
    QCoro::Task<> appendToHistory(GameHistory entry, double payout = 0.0, AlsoInTransaction also = {});
    QCoro::Task<> addMultiplier(GameMultiplier record);
    // Several of those changes in one transaction, stored together or not at all: `change`
    // may set walletBalance, totalWinAmount and totalLossAmount (the keys it sets are
    // named in `keys`) and appends exactly one element to each list `keys` names, making
    // its checks before it changes anything. Run on the model, then on the stored
    // document, as the writes above. A refusal on the model's copy is not final: the
    // stored document decides. A failure reaches the caller and leaves the model as it
    // was, which holds while no other write of this model is in flight.
    QCoro::Task<> changeRecord(std::vector<std::string> keys, std::function<void(UserModel&)> change, AlsoInTransaction also = {});
    QCoro::Task<> updateProfilePhoto(std::string base64);
    QCoro::Task<> removeProfilePhoto();

    // Null for null, empty or undecodable text (the last after printing why).
    static std::optional<std::string> base64ToBytes(const std::optional<std::string>& text);

private:
    // addGameHistory and appendToHistory: the entry booked by bookGame(entry, countAmounts),
    // with the payout's credit, in one transaction.
    QCoro::Task<> bookStored(GameHistory entry, bool countAmounts, double payout, AlsoInTransaction also);
    // Runs `change` on the stored document inside a transaction and takes on the result.
    // With `ownAppend`, the model has already appended the change's one element to each
    // list named in `keys`.
    QCoro::Task<> changeStored(std::vector<std::string> keys, std::function<void(UserModel& stored)> change, bool ownAppend,
                               AlsoInTransaction also = {});
};

// A number key of a document by the number rule: absent or null gives 0.0.
double numberOrZero(const cloud::Map& data, const char* key);

}  // namespace app

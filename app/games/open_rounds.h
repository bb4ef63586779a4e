#pragma once

// A round whose stake has been taken outlives its page and its program. The store knows
// it from the stake's own commit on: one document of the collection "open_rounds" per
// round, written in the transaction that takes the stake, given the round's result as
// soon as it is drawn (before the page shows any of it) and removed in the transaction
// that books the round. Whatever ends the program, a round is therefore either open in
// the store, with or without its result, or booked; the player's next start books every
// round left open (with its stored result, or drawn then when it had none), each once.
//
// Stored keys of open_rounds/<id>: `userId`, `gameType` (the history entries' game type),
// `betAmount`, `gameId` (the crash game's round id, else ""), `pick` (the number or the
// colour's position chosen, else null), `activeGameId` (the crash game's "active_games"
// document, else ""), `openedAt` (server timestamp) and, once drawn, `result`.

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "document.h"
#include "models/user_model.h"

class QObject;

namespace app::rounds {

inline constexpr const char* kCollection = "open_rounds";

// What a drawn round comes to, as its booking stores it.
struct Result {
    bool isWin = false;
    double resultAmount = 0.0;  // the history entry's
    double payout = 0.0;        // credited to the balance; 0 for a loss
    std::optional<double> multiplier;
    int drawn = 0;  // the game's draw: the number, the segment or the colour's position

    [[nodiscard]] cloud::Map toJson() const;
    static Result fromJson(const cloud::Map& stored);
};

struct OpenRound {
    std::string id;  // the document's id in "open_rounds"
    std::string userId;
    std::string gameType;
    double betAmount = 0.0;
    std::string gameId;
    std::optional<int> pick;
    std::string activeGameId;
    std::optional<Result> result;

    [[nodiscard]] cloud::Map toJson() const;
    // Throws FormatError for a record that does not have the format.
    static OpenRound fromJson(const cloud::DocumentSnapshot& stored);
};

// A new round of `gameType` for the player `uid`, with a fresh id; nothing is stored yet.
OpenRound begin(std::string uid, std::string gameType, double betAmount);

// The round was booked already (by another instance's start): its booking wrote nothing.
class AlreadySettled : public std::runtime_error {
public:
    AlreadySettled();
};

// For the stake's transaction: stores the round's record, and `activeGame` as its
// "active_games" document when it has one.
AlsoInTransaction recording(OpenRound round, std::optional<cloud::Map> activeGame = std::nullopt);

// For the booking's transaction: the round's record is read (AlreadySettled when it is
// gone) and removed; the crash game's "active_games" document is closed at the result's
// multiplier.
AlsoInTransaction settling(OpenRound round);

// Stores the drawn result with the round (and in `round`). False, after logging, when it
// could not be stored; the page then shows nothing of it.
QCoro::Task<bool> storeResult(OpenRound& round, Result result);

// Books a round left open on the record of its player, in one transaction with the
// removal of its record: the stored result, or one drawn now by the game's rules when it
// had none. Throws AlreadySettled when another has booked it.
QCoro::Task<> bookLeftOver(OpenRound round);

// The player's start: books every round of `uid` left open, each once, even when another
// instance starts at the same time. Failures are logged; a round that could not be booked
// stays open for the next start. Gives how many this start booked.
QCoro::Task<int> settleLeftOver(std::string uid);

// Held by whatever works for a round whose stake may be taken and is not booked yet (its
// page or the work that outlives the page): while any is held, an ordinary end of the
// program waits.
class InPlay {
public:
    InPlay();
    InPlay(const InPlay&);
    InPlay& operator=(const InPlay&) = default;
    ~InPlay();

    // How many are held in this process.
    static int count();
    // Calls `done` (on `context`'s thread, unless it is gone) once none is held, at once
    // when none is.
    static void whenNoneHeld(QObject* context, std::function<void()> done);
};

// Waits until no round is in play, or for `bound` at the most: the sign-out's wait.
QCoro::Task<> settled(std::chrono::milliseconds bound);

}  // namespace app::rounds

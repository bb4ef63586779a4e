#pragma once

// A bounded money load on one store, the way the games and the dashboard use it:
// simulated players (one thread and one store connection each) take stakes in
// transactions (with a short pause between actions), append the round to their history with an array union and are paid
// out in another transaction, or ask for a deposit; one administrator approves the
// requests it finds with a query. Afterwards every balance must equal its start
// plus the accepted deposits minus the stakes plus the payouts, exactly, and every
// acknowledged round must be in the history.

#include <chrono>
#include <string>
#include <vector>

struct MoneyLoadResult {
    long admitted = 0;              // players and administrator that opened the store (and signed in)
    long operations = 0;            // acknowledged store calls (transactions, updates, queries)
    long refused = 0;               // transactions that gave up under contention (nothing written)
    long errors = 0;                // any other failure
    std::vector<double> latencyMs;  // per acknowledged operation
    double seconds = 0;
    long mismatches = 0;  // balances or histories not as the acknowledged operations say
    long depositsApproved = 0;
};

// `location` as for ZORVANTA_STORE; the store must be empty. With `programLocation` (a
// server store, `location` being its owner role's address) the players and the
// administrator connect there, as the programs' role, each signed in to an account of
// its own as the programs are: the store's access rules are on. `location` sets the
// store up and checks it afterwards.
MoneyLoadResult runMoneyLoad(const std::string& location, int players, std::chrono::milliseconds duration,
                             const std::string& programLocation = "");

// The player's record: reading the stored format, the history entries' running
// totals, registration, and the partial writes racing changes made elsewhere.

#include <cmath>
#include <functional>
#include <limits>

#include "app_test.h"
#include "models/wallet_balance.h"
#include "value_codec.h"

using app::GameHistory;
using app::GameMultiplier;
using app::UserModel;
using app::UserRole;
using cloud::Array;
using cloud::Map;
using cloud::Value;

namespace {

// One stored history element with the five keys a game writes; keys named in drop are erased, and
// extra is applied afterwards, so a key may be replaced or dropped and set anew.
Map historyEntry(std::initializer_list<std::pair<std::string, Value>> drop = {}, Map extra = {}) {
    Map m{{"gameId", Value("g1")},
          {"gameType", Value("WinGo")},
          {"betAmount", Value(10)},
          {"resultAmount", Value(0)},
          {"timestamp", Value("2025-03-01T14:05:09.123456")}};
    // Only the keys of drop are used; the values paired with them are ignored.
    for (const auto& [key, unused] : drop) m.erase(key);
    for (const auto& [key, value] : extra) m.set(key, value);
    return m;
}

// The integer 500 reads as 500.0, absent amounts read as 0, an absent list as empty, a null
// username as empty text, and an unknown key is skipped.
TEST(UserModelRead, FollowsTheNumberRuleAndDefaults) {
    const auto u = UserModel::fromJson({{"walletBalance", Value(500)},
                                        {"withdrawalRequest", Value(0)},
                                        {"username", Value()},
                                        {"userId", Value("someone-else")},
                                        {"unknownKey", Value(true)}},
                                       "doc-id");
    EXPECT_DOUBLE_EQ(u.walletBalance, 500.0);
    EXPECT_DOUBLE_EQ(u.withdrawalRequest, 0.0);
    EXPECT_DOUBLE_EQ(u.depositRequest, 0.0);
    EXPECT_DOUBLE_EQ(u.totalWinAmount, 0.0);
    EXPECT_TRUE(u.multiplierHistory.empty());
    EXPECT_EQ(u.username, "");
    // The document id given to fromJson becomes the model's id.
    EXPECT_EQ(u.userId, "doc-id");  // the stored userId is not read
    EXPECT_FALSE(u.upiId);
}

TEST(UserModelRead, RoleIsAdminOnlyForExactlyAdmin) {
    // The comparison is exact and case-sensitive: Admin and administrator give user, as do a null
    // value and a missing key.
    const std::pair<std::optional<Value>, UserRole> cases[] = {
        {Value("admin"), UserRole::admin}, {Value("Admin"), UserRole::user}, {Value("administrator"), UserRole::user},
        {Value("user"), UserRole::user},   {Value(), UserRole::user},        {std::nullopt, UserRole::user},
    };
    for (const auto& [stored, expected] : cases) {
        Map data;
        if (stored) data.set("userRole", *stored);
        EXPECT_EQ(UserModel::fromJson(data, "u").userRole, expected);
    }
}

TEST(UserModelRead, HistoryElementsFillTheirOptionalKeys) {
    // The element has none of winRate, totalWins, totalLosses, isWin or multiplier, so these read
    // as zero, false and absent.
    const auto u = UserModel::fromJson({{"gameHistory", Value(Array{Value(historyEntry())})}}, "u");
    ASSERT_EQ(u.gameHistory.size(), 1u);
    const GameHistory& h = u.gameHistory[0];
    EXPECT_DOUBLE_EQ(h.betAmount, 10.0);
    EXPECT_DOUBLE_EQ(h.winRate, 0.0);
    EXPECT_EQ(h.totalWins, 0);
    EXPECT_EQ(h.totalLosses, 0);
    EXPECT_FALSE(h.isWin);
    EXPECT_FALSE(h.multiplier);
    // The timestamp text reads back unchanged, its six fractional digits included.
    EXPECT_EQ(fw::Format::isoLocal(h.timestamp), "2025-03-01T14:05:09.123456");
}

// Each case has one required value of the wrong type, or missing, or unreadable; fromJson throws
// FormatError for the whole document instead of defaulting that field.
TEST(UserModelRead, RefusesAMalformedDocumentWhole) {
    const std::pair<const char*, Map> cases[] = {
        {"username is a number", {{"username", Value(7)}}},
        {"balance is text", {{"walletBalance", Value("500")}}},
        {"passwordHash is not text", {{"passwordHash", Value(1)}}},
        {"upiId is a number", {{"upiId", Value(5)}}},
        {"history is not a list", {{"gameHistory", Value("x")}}},
        {"history element is not a map", {{"gameHistory", Value(Array{Value(1)})}}},
        {"entry without timestamp", {{"gameHistory", Value(Array{Value(historyEntry({{"timestamp", Value()}}))})}}},
        {"entry without betAmount", {{"gameHistory", Value(Array{Value(historyEntry({{"betAmount", Value()}}))})}}},
        {"entry with unreadable timestamp", {{"gameHistory", Value(Array{Value(historyEntry({}, {{"timestamp", Value("yesterday")}}))})}}},
        {"multiplier record without value",
         {{"multiplierHistory",
           Value(Array{Value(Map{{"gameId", Value("f")}, {"gameType", Value("aviator")}, {"timestamp", Value("2025-01-01T00:00:00")}})})}}},
    };
    for (const auto& [name, data] : cases) EXPECT_THROW(UserModel::fromJson(data, "u"), app::FormatError) << name;
    // A text passwordHash reads, so the refusal above concerns only its type.
    EXPECT_NO_THROW(UserModel::fromJson({{"passwordHash", Value("x")}}, "u"));
}

TEST(UserModelWrite, ToJsonHasTheFourteenKeysInOrderAndReadsBack) {
    UserModel u;
    u.userId = "u1";
    u.username = "Asha";
    // A win with no earlier entries, a stake of 10, a result of 20 and a multiplier of 2.5.
    u.gameHistory.push_back(GameHistory::createNewEntry("g", "WinGo", true, {}, 10, 20, 2.5));
    u.multiplierHistory.push_back(GameMultiplier{"f", "aviator", 1.5, u.gameHistory[0].timestamp, true});
    const Map json = u.toJson();
    std::vector<std::string> keys;
    for (const auto& [k, v] : json) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"userId", "username", "email", "walletBalance", "upiId", "gameHistory", "betAmount",
                                              "depositRequest", "withdrawalRequest", "userRole", "profilePhotoBase64", "totalWinAmount",
                                              "totalLossAmount", "multiplierHistory"}));
    // Amounts are written as doubles and the totals as integers, and a default model's role is
    // written as the text user.
    EXPECT_TRUE(json.find("walletBalance")->isDouble());
    EXPECT_EQ(json.find("userRole")->asText(), "user");
    const Map& entry = json.find("gameHistory")->asArray()[0].asMap();
    EXPECT_TRUE(entry.find("totalWins")->isInteger());
    EXPECT_TRUE(entry.find("multiplier")->isDouble());
    // Reading the written map back gives the same timestamp and multiplier.
    const auto back = UserModel::fromJson(json, "u1");
    EXPECT_EQ(back.gameHistory[0].timestamp, u.gameHistory[0].timestamp);
    EXPECT_EQ(*back.gameHistory[0].multiplier, 2.5);
}

TEST(GameHistoryEntries, CarryTheRunningTotalsForward) {
    // A one-element history whose entry carries the given totals, for createNewEntry to continue
    // from.
    auto withTotals = [](std::int64_t wins, std::int64_t losses) {
        GameHistory h;
        h.totalWins = wins;
        h.totalLosses = losses;
        return std::vector<GameHistory>{h};
    };
    struct Case {
        std::vector<GameHistory> history;
        bool win;
        std::int64_t wins, losses;
        double rate;
    } cases[] = {
        {{}, true, 1, 0, 100.0},
        {{}, false, 0, 1, 0.0},
        {withTotals(3, 1), false, 3, 2, 60.0},
        {withTotals(3, 1), true, 4, 1, 80.0},
    };
    // From no history the totals start at 0, the rate being 100 or 0; after 3 wins and 1 loss a
    // loss gives 3 and 2 at 3 / 5 = 60%, a win 4 and 1 at 80%.
    for (const auto& c : cases) {
        const auto e = GameHistory::createNewEntry("g", "WinGo", c.win, c.history, 10, c.win ? 20 : 0);
        EXPECT_EQ(e.totalWins, c.wins);
        EXPECT_EQ(e.totalLosses, c.losses);
        EXPECT_DOUBLE_EQ(e.winRate, c.rate);
    }
    // createNewEntry only reads the list it is given.
    EXPECT_EQ(cases[2].history.size(), 1u);  // the entry is not added to the list given
}

TEST(Base64, GivesNullForNothingOrGarbage) {
    testing::internal::CaptureStderr();
    // Absent and empty text give null without printing anything.
    EXPECT_FALSE(UserModel::base64ToBytes(std::nullopt));
    EXPECT_FALSE(UserModel::base64ToBytes(std::string()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    // Text that is not Base64 gives null and prints the decoding error; valid text decodes to its
    // bytes.
    EXPECT_FALSE(UserModel::base64ToBytes(std::string("not*base64!")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Error decoding Base64 image: "), std::string::npos);
    EXPECT_EQ(UserModel::base64ToBytes(std::string("aGk=")), std::string("hi"));
}

// Fixture for tests that go through the test store and its accounts.
class UserModelStore : public AppTest {};

TEST_F(UserModelStore, RegistrationWritesTheWholeFreshDocument) {
    // createPlayer registers and signs in; the fresh document holds all fourteen keys, each amount
    // a double 0, a null upiId and an empty history.
    const UserModel u = createPlayer("asha@example.com", "secret1", "Asha");
    ASSERT_TRUE(clients::Auth::instance().currentUser());
    const auto doc = storedDoc("users", u.userId);
    ASSERT_TRUE(doc.exists);
    EXPECT_EQ(doc.data.size(), 14u);
    EXPECT_EQ(doc.field("userRole")->asText(), "user");
    EXPECT_EQ(doc.field("username")->asText(), "Asha");
    EXPECT_EQ(doc.field("userId")->asText(), u.userId);
    EXPECT_TRUE(doc.field("gameHistory")->asArray().empty());
    EXPECT_TRUE(doc.field("upiId")->isNull());
    for (const char* key : {"walletBalance", "betAmount", "depositRequest", "withdrawalRequest", "totalWinAmount", "totalLossAmount"}) {
        EXPECT_TRUE(doc.field(key)->isDouble()) << key;
        EXPECT_EQ(doc.field(key)->asDouble(), 0.0) << key;
    }
}

TEST_F(UserModelStore, AFailedDocumentWriteTakesTheAccountBack) {
    // The database refuses every write; accounts still work.
    messenger.setMethodHandler(plugins::kDatabaseChannel, [](const std::string&, const Value&, engine::MethodResult r) {
        r.error(cloud::code::kUnavailable, "The store is busy");
    });
    testing::internal::CaptureStderr();
    // Registration gives an empty result, prints its error, and leaves no one signed in.
    EXPECT_FALSE(runTask(UserModel::registerUser("asha@example.com", "secret1", "Asha")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Registration error: "), std::string::npos);
    EXPECT_FALSE(clients::Auth::instance().currentUser());
    // The address is free again.
    EXPECT_NO_THROW(runTask(clients::Auth::instance().createUserWithEmailAndPassword("asha@example.com", "secret2")));
}

TEST_F(UserModelStore, PartialWritesStoreTheStatedResults) {
    UserModel u = createPlayer();
    // A credit of 100 then a debit of 20 store 80; a credit of 20 brings it to 100.
    runTask(u.updateWalletBalance(true, 100));
    runTask(u.updateWalletBalance(false, 20));
    EXPECT_DOUBLE_EQ(storedDoc("users", u.userId).field("walletBalance")->asDouble(), 80.0);
    runTask(u.updateWalletBalance(true, 20));
    EXPECT_DOUBLE_EQ(storedDoc("users", u.userId).field("walletBalance")->asDouble(), 100.0);

    // A loss adds its stake, 50, to totalLossAmount; a win adds its result, 150, to
    // totalWinAmount; entries are stored in the order booked.
    runTask(u.addGameHistory(GameHistory::createNewEntry("g1", "WinGo", false, u.gameHistory, 50, 0)));
    auto doc = storedDoc("users", u.userId);
    EXPECT_DOUBLE_EQ(doc.field("totalLossAmount")->asDouble(), 50.0);
    EXPECT_DOUBLE_EQ(doc.field("totalWinAmount")->asDouble(), 0.0);
    runTask(u.addGameHistory(GameHistory::createNewEntry("g2", "WinGo", true, u.gameHistory, 50, 150)));
    doc = storedDoc("users", u.userId);
    EXPECT_DOUBLE_EQ(doc.field("totalWinAmount")->asDouble(), 150.0);
    EXPECT_DOUBLE_EQ(doc.field("totalLossAmount")->asDouble(), 50.0);
    ASSERT_EQ(doc.field("gameHistory")->asArray().size(), 2u);
    EXPECT_EQ(doc.field("gameHistory")->asArray()[1].asMap().find("gameId")->asText(), "g2");

    // addMultiplier appends a record to the stored multiplierHistory.
    runTask(u.addMultiplier(GameMultiplier{"f1", "aviator", 1.0, u.gameHistory[0].timestamp, false}));
    EXPECT_EQ(storedDoc("users", u.userId).field("multiplierHistory")->asArray().size(), 1u);

    runTask(u.updateProfilePhoto("aGk="));
    EXPECT_EQ(storedDoc("users", u.userId).field("profilePhotoBase64")->asText(), "aGk=");
    // Removing the photo writes null under the key instead of deleting it, and reading that back
    // gives no photo.
    runTask(u.removeProfilePhoto());
    doc = storedDoc("users", u.userId);
    ASSERT_NE(doc.field("profilePhotoBase64"), nullptr);  // the key stays, with null
    EXPECT_TRUE(doc.field("profilePhotoBase64")->isNull());
    EXPECT_FALSE(UserModel::fromJson(doc.data, u.userId).profilePhotoBase64);
}

TEST_F(UserModelStore, AChangeMadeElsewhereAfterTheReadIsKept) {
    UserModel u = createPlayer();
    runTask(u.updateWalletBalance(true, 100));
    // An administrator credits a deposit while the player's page holds its older copy.
    Map credit{{"walletBalance", Value(600.0)}, {"depositRequest", Value(0.0)}};
    // Written straight to the store, past the model: the balance becomes 600 and the deposit
    // request 0.
    runTask(clients::Database::instance().collection("users").doc(u.userId).update(std::move(credit)));
    Map outside = GameHistory::createNewEntry("elsewhere", "Spin Wheel", true, {}, 5, 10).toJson();
    Map append{{"gameHistory", clients::FieldValue::arrayUnion(Array{Value(outside)})}};
    // arrayUnion adds the outside entry to the stored list without the model knowing.
    runTask(clients::Database::instance().collection("users").doc(u.userId).update(std::move(append)));

    // The debit is applied to the stored 600, not to the model's 100: 600 − 20 = 580, which the
    // model then takes on.
    runTask(u.updateWalletBalance(false, 20));
    runTask(u.addGameHistory(GameHistory::createNewEntry("mine", "WinGo", false, u.gameHistory, 20, 0)));

    const auto doc = storedDoc("users", u.userId);
    EXPECT_DOUBLE_EQ(doc.field("walletBalance")->asDouble(), 580.0);
    EXPECT_DOUBLE_EQ(u.walletBalance, 580.0);  // the model took on what was stored
    const auto& history = doc.field("gameHistory")->asArray();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].asMap().find("gameId")->asText(), "elsewhere");
    // The outside entry keeps its place and the model's entry comes after it.
    EXPECT_EQ(history[1].asMap().find("gameId")->asText(), "mine");
    EXPECT_DOUBLE_EQ(doc.field("totalLossAmount")->asDouble(), 20.0);
    EXPECT_EQ(u.gameHistory.size(), 2u);
}

TEST_F(UserModelStore, AWriteToAMissingDocumentFailsAndKeepsTheModelsChange) {
    UserModel u;
    u.userId = "nobody";
    u.walletBalance = 100;
    // The model's balance changes before the write, the write to the missing document throws
    // cloud::Error, the model keeps 80 and no document is made.
    EXPECT_THROW(runTask(u.updateWalletBalance(false, 20)), cloud::Error);
    EXPECT_DOUBLE_EQ(u.walletBalance, 80.0);
    EXPECT_FALSE(storedDoc("users", "nobody").exists);
}

// ---- the balance rule and the records under a second writer ----

TEST(BalanceRule, DebitsStopAtZeroAndNothingNotFiniteComesOut) {
    const double inf = std::numeric_limits<double>::infinity();
    enum class Result { value, insufficient, notFinite };
    struct Case {
        double balance, delta;
        Result result;
        double next;
    };
    // A debit may reach exactly zero; any debit ending below zero, even from a negative balance,
    // is InsufficientBalance; a credit always lands; a non-finite input or a sum overflowing to
    // infinity is NotFiniteAmount.
    const Case cases[] = {
        {100, -20, Result::value, 80},
        {100, -100, Result::value, 0},
        {100, -100.01, Result::insufficient, 0},
        {0, -0.01, Result::insufficient, 0},
        {-50, 20, Result::value, -30},  // a credit lands whatever the balance
        {-50, -1, Result::insufficient, 0},
        {100, 0, Result::value, 100},
        {1.7e308, 1.7e308, Result::notFinite, 0},
        {100, inf, Result::notFinite, 0},
        {100, -inf, Result::notFinite, 0},
        {100, std::nan(""), Result::notFinite, 0},
        {inf, -1, Result::notFinite, 0},
        {std::nan(""), 5, Result::notFinite, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.balance) + " + " + std::to_string(c.delta));
        switch (c.result) {
            case Result::value:
                // Exact equality: each expected value is the plain sum, e.g. 100 + (−20) = 80.
                EXPECT_EQ(app::changedBalance(c.balance, c.delta), c.next);
                break;
            case Result::insufficient:
                EXPECT_THROW(app::changedBalance(c.balance, c.delta), app::InsufficientBalance);
                break;
            case Result::notFinite:
                EXPECT_THROW(app::changedBalance(c.balance, c.delta), app::NotFiniteAmount);
                break;
        }
    }
    EXPECT_STREQ(app::InsufficientBalance().what(), "Insufficient balance");
}

TEST(BalanceRule, AStakeIsTakenOnlyWhenEveryResultOfItsRoundCanBeStored) {
    enum class Result { value, insufficient, notFinite, format };
    struct Case {
        const char* name;
        Map stored;
        app::Stake stake;
        Result result;
        double left;
    };
    // The result is the stored balance less the stake (100 − 50 = 50), but each later sum is
    // checked first: balance left plus the second value, e.g. 1.7e308 − 1e307 + 9e307 overflows,
    // and with the third value true the win or loss total, 1.7e308 + 9e307, must stay finite as
    // well.
    const Case cases[] = {
        {"taken", {{"walletBalance", Value(100)}}, {50, 450, true}, Result::value, 50},
        {"all of it", {{"walletBalance", Value(100.0)}}, {100, 250, false}, Result::value, 0},
        {"short", {{"walletBalance", Value(100.0)}}, {100.5, 201, false}, Result::insufficient, 0},
        {"payout overflows", {{"walletBalance", Value(1e308)}}, {5e307, 5e307 * 9, true}, Result::notFinite, 0},
        {"balance paid overflows", {{"walletBalance", Value(1.7e308)}}, {1e307, 9e307, false}, Result::notFinite, 0},
        {"win total overflows",
         {{"walletBalance", Value(1e307)}, {"totalWinAmount", Value(1.7e308)}},
         {1e307, 9e307, true},
         Result::notFinite,
         0},
        {"win total not counted",
         {{"walletBalance", Value(1e307)}, {"totalWinAmount", Value(1.7e308)}},
         {1e307, 9e307, false},
         Result::value,
         0},
        {"loss total overflows",
         {{"walletBalance", Value(1e308)}, {"totalLossAmount", Value(1.79e308)}},
         {1e307, 9e307, true},
         Result::notFinite,
         0},
        {"unreadable balance", {{"walletBalance", Value("lots")}}, {10, 20, false}, Result::format, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        switch (c.result) {
            case Result::value:
                EXPECT_EQ(app::stakedBalance(c.stored, c.stake), c.left);
                break;
            case Result::insufficient:
                EXPECT_THROW(app::stakedBalance(c.stored, c.stake), app::InsufficientBalance);
                break;
            case Result::notFinite:
                EXPECT_THROW(app::stakedBalance(c.stored, c.stake), app::NotFiniteAmount);
                break;
            case Result::format:
                EXPECT_THROW(app::stakedBalance(c.stored, c.stake), app::FormatError);
                break;
        }
    }
}

TEST_F(UserModelStore, ARefusedBalanceChangeWritesNothing) {
    struct Case {
        Value stored;  // written by another program after the model's read
        bool isCredit;
        double amount;
        bool insufficient;  // else: not finite
    };
    // The model last saw 100, but the stored balance decides: stored 10 cannot pay 20, an integer
    // 10 cannot pay 10.5, 1.7e308 more overflows, and a NaN amount is refused.
    const Case cases[] = {
        {Value(10.0), false, 20, true},          // spent elsewhere meanwhile
        {Value(10), false, 10.5, true},          // an integer balance is no different
        {Value(1.7e308), true, 1.7e308, false},  // a credit that would overflow
        {Value(100.0), false, std::nan(""), false},
    };
    UserModel u = createPlayer();
    runTask(u.updateWalletBalance(true, 100));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        // Another writer sets the stored balance, moving the document on to a new version.
        writeElsewhere("users", u.userId, Map{{"walletBalance", c.stored}});
        const auto before = storedDoc("users", u.userId);
        if (c.insufficient)
            EXPECT_THROW(runTask(u.updateWalletBalance(c.isCredit, c.amount)), app::InsufficientBalance);
        else
            EXPECT_THROW(runTask(u.updateWalletBalance(c.isCredit, c.amount)), app::NotFiniteAmount);
        const auto after = storedDoc("users", u.userId);
        // Equal versions show that no write reached the store.
        EXPECT_EQ(after.version, before.version);
        EXPECT_EQ(*after.field("walletBalance"), c.stored);
    }
}

TEST_F(UserModelStore, AnEntryThatIsNotFiniteIsNotBooked) {
    UserModel u = createPlayer();
    const double inf = std::numeric_limits<double>::infinity();
    // An infinite result, a NaN stake and an infinite multiplier; both booking calls must refuse
    // each one.
    const GameHistory entries[] = {
        GameHistory::createNewEntry("a", "WinGo", true, {}, 10, inf),
        GameHistory::createNewEntry("b", "WinGo", false, {}, std::nan(""), 0),
        GameHistory::createNewEntry("c", "aviator", true, {}, 10, 20, inf),
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.gameId);
        const auto before = storedDoc("users", u.userId);
        EXPECT_THROW(runTask(u.addGameHistory(entry)), app::NotFiniteAmount);
        EXPECT_THROW(runTask(u.appendToHistory(entry)), app::NotFiniteAmount);
        EXPECT_EQ(storedDoc("users", u.userId).version, before.version);
    }
    // A win total that would overflow is refused the same way.
    writeElsewhere("users", u.userId, Map{{"totalWinAmount", Value(1.7e308)}});
    // A stored 1.7e308 plus a win of 1.7e308 overflows, so the entry is refused and the stored
    // list stays empty.
    EXPECT_THROW(runTask(u.addGameHistory(GameHistory::createNewEntry("d", "WinGo", true, {}, 1, 1.7e308))), app::NotFiniteAmount);
    EXPECT_TRUE(storedDoc("users", u.userId).field("gameHistory")->asArray().empty());
}

// A win and its payout are one commit: on the model's own lists and after another
// writer alike; a credit the stored balance cannot take leaves the entry out too.
// Both bookings of a win, with its totals (the number game's) and without (the spin
// wheel's): entry and payout in one commit, also after another writer; a credit the
// stored balance cannot take writes neither.
TEST_F(UserModelStore, AWinIsBookedWithItsPayoutInOneCommit) {
    // A way to book a win with its payout, and whether it adds to totalWinAmount.
    struct Booking {
        const char* game;
        std::function<QCoro::Task<>(UserModel&, GameHistory, double)> book;
        bool countsTotals;
    };
    const Booking bookings[] = {
        {"WinGo", [](UserModel& u, GameHistory e, double payout) { return u.addGameHistory(std::move(e), payout); }, true},
        {"Spin Wheel", [](UserModel& u, GameHistory e, double payout) { return u.appendToHistory(std::move(e), payout); }, false},
    };
    for (const Booking& booking : bookings) {
        SCOPED_TRACE(booking.game);
        // Each booking uses a fresh player under its own address, so the previous player is signed
        // out first.
        if (clients::Auth::instance().currentUser()) signOut();
        UserModel u = createPlayer(std::string(booking.countsTotals ? "totals" : "plain") + "@example.com");
        runTask(u.updateWalletBalance(true, 100));
        // Setting listsVersion to the stored version marks the model's lists as the stored ones.
        u.listsVersion = storedDoc("users", u.userId).version;
        for (const bool elsewhere : {false, true}) {
            SCOPED_TRACE(elsewhere);
            // On the second pass another writer sets the balance to 1000, so the model's lists no
            // longer match the stored version.
            if (elsewhere) writeElsewhere("users", u.userId, Map{{"walletBalance", Value(1000.0)}});
            const auto before = storedDoc("users", u.userId);
            const double balance = before.field("walletBalance")->asNumber();
            const double wins = app::numberOrZero(before.data, "totalWinAmount");
            runTask(booking.book(u, GameHistory::createNewEntry(elsewhere ? "w2" : "w1", booking.game, true, u.gameHistory, 50, 450), 450));
            const auto after = storedDoc("users", u.userId);
            // The version moves on by exactly 1, so entry and payout arrive in one commit; both
            // the store and the model end at the balance read plus 450.
            EXPECT_EQ(after.version, before.version + 1);
            EXPECT_DOUBLE_EQ(after.field("walletBalance")->asNumber(), balance + 450);
            EXPECT_DOUBLE_EQ(u.walletBalance, balance + 450);
            EXPECT_EQ(after.field("gameHistory")->asArray().back().asMap().find("gameId")->asText(), elsewhere ? "w2" : "w1");
            EXPECT_DOUBLE_EQ(app::numberOrZero(after.data, "totalWinAmount"), booking.countsTotals ? wins + 450 : wins);
        }
        // With an unreadable stored balance the booking throws, and the unchanged version shows
        // the entry was not written either.
        writeElsewhere("users", u.userId, Map{{"walletBalance", Value("lots")}});
        const auto before = storedDoc("users", u.userId);
        EXPECT_ANY_THROW(runTask(booking.book(u, GameHistory::createNewEntry("w3", booking.game, true, u.gameHistory, 50, 450), 450)));
        EXPECT_EQ(storedDoc("users", u.userId).version, before.version);
    }
}

// Another writer stores two wins while the model's list stays empty.
TEST_F(UserModelStore, RunningTotalsFollowTheStoredHistoryNotTheModelsCopy) {
    UserModel u = createPlayer();
    // Another screen books two wins after this model was read.
    Array elsewhere;
    std::vector<GameHistory> theirs;
    for (const char* id : {"w1", "w2"}) {
        theirs.push_back(GameHistory::createNewEntry(id, "Spin Wheel", true, theirs, 10, 20));
        elsewhere.push_back(Value(theirs.back().toJson()));
    }
    writeElsewhere("users", u.userId, Map{{"gameHistory", Value(elsewhere)}});

    runTask(u.addGameHistory(GameHistory::createNewEntry("mine", "WinGo", false, u.gameHistory, 50, 0)));
    runTask(u.appendToHistory(GameHistory::createNewEntry("next", "Color Prediction", true, {}, 100, 200)));
    const auto stored = UserModel::fromJson(storedDoc("users", u.userId).data, u.userId).gameHistory;
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[2].gameId, "mine");
    // The loss follows the 2 stored wins, giving 2 and 1 at 200 / 3 percent; the next win gives 3
    // and 1 at 75%.
    EXPECT_EQ(stored[2].totalWins, 2);  // not 0: the stored wins count
    EXPECT_EQ(stored[2].totalLosses, 1);
    EXPECT_DOUBLE_EQ(stored[2].winRate, 200.0 / 3.0);
    EXPECT_EQ(stored[3].totalWins, 3);
    EXPECT_EQ(stored[3].totalLosses, 1);
    EXPECT_DOUBLE_EQ(stored[3].winRate, 75.0);
    EXPECT_DOUBLE_EQ(storedDoc("users", u.userId).field("totalLossAmount")->asDouble(), 50.0);
    // appendToHistory leaves both sums as they were, while addGameHistory added the 50 lost.
    EXPECT_DOUBLE_EQ(storedDoc("users", u.userId).field("totalWinAmount")->asDouble(), 0.0);  // the append leaves the sums
    EXPECT_EQ(u.gameHistory.size(), 4u);                                                      // the model took on the stored list
}

// Entries are appended whatever the stored list holds, also an element equal to the new
// one; whether the model's lists are known to be the stored ones or not.
TEST_F(UserModelStore, AnEntryEqualToAStoredOneIsStillAppended) {
    // Run once with the model's lists unknown and once with them read and marked current through
    // listsVersion.
    for (const bool current : {false, true}) {
        SCOPED_TRACE(current ? "lists current" : "lists read");
        if (clients::Auth::instance().currentUser()) signOut();
        UserModel u = createPlayer(current ? "current@example.com" : "read@example.com");
        const GameHistory entry = GameHistory::createNewEntry("same", "WinGo", true, {}, 50, 450);  // totals 1 and 0
        // Stored after entry with wins and rate set back to 0, this makes the next win get totals
        // 1 and 0 again, equal to entry.
        GameHistory last = entry;  // an entry after which `entry` gets those totals again
        last.totalWins = 0;
        last.winRate = 0.0;
        writeElsewhere("users", u.userId, Map{{"gameHistory", Value(Array{Value(entry.toJson()), Value(last.toJson())})}});
        if (current) {
            const auto doc = storedDoc("users", u.userId);
            u.gameHistory = UserModel::fromJson(doc.data, u.userId).gameHistory;
            u.listsVersion = doc.version;
        }
        runTask(u.appendToHistory(entry));
        const auto doc = storedDoc("users", u.userId);
        const auto& stored = doc.field("gameHistory")->asArray();
        ASSERT_EQ(stored.size(), 3u);
        // The third element equals the first, so appending never drops an element equal to a
        // stored one.
        EXPECT_EQ(stored[2], stored[0]);
        EXPECT_EQ(u.gameHistory.size(), 3u);
    }
}

// A model whose lists are known to be the stored ones books on them without reading the
// stored lists; the document comes out as for a model that reads them, and the model
// follows its own writes until someone else writes.
TEST_F(UserModelStore, BookingOnCurrentListsStoresWhatBookingOnReadListsDoes) {
    // Five entries, wins at the even indexes: 3 wins and 2 losses, each made from those before it.
    std::vector<GameHistory> games;
    Array stored;
    for (int i = 0; i < 5; ++i) {
        games.push_back(GameHistory::createNewEntry("g" + std::to_string(i), "Spin Wheel", i % 2 == 0, games, 10, i % 2 == 0 ? 20 : 0));
        stored.push_back(Value(games.back().toJson()));
    }
    const GameHistory win = GameHistory::createNewEntry("mine", "WinGo", true, {}, 50, 450, 9.0);
    const GameHistory loss = GameHistory::createNewEntry("next", "WinGo", false, {}, 20, 0, 9.0);
    std::vector<cloud::DocumentSnapshot> results;
    for (const bool current : {false, true}) {
        if (clients::Auth::instance().currentUser()) signOut();
        UserModel u = createPlayer(current ? "current@example.com" : "read@example.com");
        // The history and an integer totalWinAmount of 60 are stored by another writer.
        writeElsewhere("users", u.userId, Map{{"gameHistory", Value(stored)}, {"totalWinAmount", Value(60)}});
        if (current) {
            const auto doc = storedDoc("users", u.userId);
            // On the current pass the whole model is read back and its lists are marked current.
            u = UserModel::fromJson(doc.data, u.userId);
            u.listsVersion = doc.version;
        }
        runTask(u.updateWalletBalance(true, 100));
        runTask(u.addGameHistory(win));
        if (current) {
            // After its own write, a current model's listsVersion follows the stored version.
            EXPECT_EQ(u.listsVersion, storedDoc("users", u.userId).version);
        } else {
            EXPECT_EQ(u.listsVersion, 0);  // its multipliers were never read
        }
        runTask(u.addGameHistory(loss));
        results.push_back(storedDoc("users", u.userId));
        // The model's history ends equal to the stored one either way.
        EXPECT_EQ(u.gameHistory, UserModel::fromJson(results.back().data, u.userId).gameHistory);
        // Another program's write: the model reads the stored list again and takes it on.
        if (current) {
            Array more = results.back().field("gameHistory")->asArray();
            more.push_back(Value(GameHistory::createNewEntry("theirs", "aviator", true, {}, 1, 2).toJson()));
            // Another program's write moves the version on, so the append reads the stored list
            // again: 7 entries plus theirs plus the loss make 9, with theirs at index 7.
            writeElsewhere("users", u.userId, Map{{"gameHistory", Value(more)}});
            runTask(u.appendToHistory(loss));
            const auto after = storedDoc("users", u.userId);
            ASSERT_EQ(after.field("gameHistory")->asArray().size(), 9u);
            EXPECT_EQ(u.gameHistory, UserModel::fromJson(after.data, u.userId).gameHistory);
            EXPECT_EQ(u.gameHistory[7].gameId, "theirs");
        }
    }
    // The documents of both passes encode to the same values for these four keys.
    for (const char* key : {"gameHistory", "totalWinAmount", "totalLossAmount", "walletBalance"})
        EXPECT_EQ(cloud::encodeValue(*results[0].field(key)), cloud::encodeValue(*results[1].field(key))) << key;
}

}  // namespace

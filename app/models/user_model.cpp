#include "models/user_model.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app_log.h"
#include "auth_client.h"
#include "database_client.h"
#include "error.h"
#include "models/wallet_balance.h"
#include "widgets/isolated_text.h"

namespace app {
namespace {

using cloud::Array;
using cloud::Map;
using cloud::Value;

[[noreturn]] void malformed(const std::string& what) { throw FormatError("Malformed record: " + what); }

const Map& asMap(const Value& v, const char* what) {
    if (!v.isMap()) malformed(std::string(what) + " is not a map");
    return v.asMap();
}

// A number key: integer or double; `absent` when missing or null.
double number(const Map& m, const char* key, std::optional<double> absent) {
    const Value* v = m.find(key);
    if (!v || v->isNull()) {
        if (absent) return *absent;
        malformed(std::string(key) + " is missing");
    }
    if (!v->isNumber()) malformed(std::string(key) + " is not a number");
    return v->asNumber();
}

std::string text(const Map& m, const char* key) {
    const Value* v = m.find(key);
    if (!v) malformed(std::string(key) + " is missing");
    if (!v->isText()) malformed(std::string(key) + " is not text");
    return v->asText();
}

// Text, or "" for null and absent.
std::string textOrEmpty(const Map& m, const char* key) {
    const Value* v = m.find(key);
    if (!v || v->isNull()) return {};
    if (!v->isText()) malformed(std::string(key) + " is not text");
    return v->asText();
}

std::optional<std::string> optionalText(const Map& m, const char* key) {
    const Value* v = m.find(key);
    if (!v || v->isNull()) return std::nullopt;
    if (!v->isText()) malformed(std::string(key) + " is not text");
    return v->asText();
}

bool flag(const Map& m, const char* key) {
    const Value* v = m.find(key);
    if (!v || v->isNull()) return false;
    if (!v->isBool()) malformed(std::string(key) + " is not a boolean");
    return v->asBool();
}

std::int64_t count(const Map& m, const char* key) {
    const Value* v = m.find(key);
    if (!v || v->isNull()) return 0;
    if (v->isInteger()) return v->asInteger();
    malformed(std::string(key) + " is not an integer");
}

TimePoint readTimestamp(const Map& m) {
    const std::string t = text(m, "timestamp");
    const auto parsed = fw::Format::parseIso(QString::fromStdString(t));
    // The text is the player's own and may reach a message bar: isolated from the words around it.
    if (!parsed) malformed("timestamp " + isolated(QString::fromStdString(t)).toStdString() + " is not a date and time");
    return *parsed;
}

Value stamp(TimePoint t) { return Value(fw::Format::isoLocal(t).toStdString()); }

template <class T>
std::vector<T> list(const Map& m, const char* key) {
    const Value* v = m.find(key);
    std::vector<T> out;
    if (!v || v->isNull()) return out;
    if (!v->isArray()) malformed(std::string(key) + " is not a list");
    out.reserve(v->asArray().size());
    for (const auto& e : v->asArray()) out.push_back(T::fromJson(e));
    return out;
}

template <class T>
Value maps(const std::vector<T>& items) {
    Array out;
    out.reserve(items.size());
    for (const auto& i : items) out.emplace_back(i.toJson());
    return Value(std::move(out));
}

// What a list that a change only appended to (it held `before` elements) is written as:
// an array union of the new element, so the stored list is not sent back whole (the
// transaction's read makes sure the stored list is still the one the change was made
// on). The whole list when an equal element is stored already, which a union would
// leave out.
template <class T>
Value appendedList(const Value* stored, const std::vector<T>& items, std::size_t before) {
    if (stored && stored->isArray() && stored->asArray().size() == before && items.size() == before + 1) {
        Value added(items.back().toJson());
        const Array& elements = stored->asArray();
        if (std::find(elements.begin(), elements.end(), added) == elements.end()) return Value(cloud::ArrayUnion{Array{std::move(added)}});
    }
    return maps(items);
}

// The element before the model's own appended one (all a change that appends builds on),
// or nothing.
template <class T>
std::vector<T> lastBefore(const std::vector<T>& items) {
    if (items.size() < 2) return {};
    return {items[items.size() - 2]};
}

// Whether a stored element could equal `added` as stored: one equal to its stored form
// reads back with the same identifying fields, so where none has them, none is equal.
bool sameIdentity(const GameHistory& a, const GameHistory& b) {
    return a.gameId == b.gameId && a.gameType == b.gameType && a.isWin == b.isWin && a.totalWins == b.totalWins &&
           a.totalLosses == b.totalLosses;
}
bool sameIdentity(const GameMultiplier& a, const GameMultiplier& b) {
    return a.gameId == b.gameId && a.gameType == b.gameType && a.applied == b.applied;
}
// `items` ends with the model's own appended element; the others are the stored list.
template <class T>
bool mayAlreadyHold(const std::vector<T>& items, const T& added) {
    if (items.empty()) return false;
    return std::any_of(items.begin(), items.end() - 1, [&](const T& e) { return sameIdentity(e, added); });
}

Value optionalValue(const std::optional<std::string>& s) { return s ? Value(*s) : Value(); }

TimePoint nowLocal() { return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()); }

}  // namespace

const char* roleName(UserRole role) { return role == UserRole::admin ? "admin" : "user"; }

UserRole roleFromStored(const cloud::Value* stored) {
    return stored && stored->isText() && stored->asText() == "admin" ? UserRole::admin : UserRole::user;
}

double numberOrZero(const cloud::Map& data, const char* key) { return number(data, key, 0.0); }

// ---- GameHistory ----

GameHistory GameHistory::fromJson(const Value& element) {
    const Map& m = asMap(element, "a history entry");
    GameHistory h;
    h.gameId = text(m, "gameId");
    h.gameType = text(m, "gameType");
    h.betAmount = number(m, "betAmount", std::nullopt);
    h.resultAmount = number(m, "resultAmount", std::nullopt);
    h.timestamp = readTimestamp(m);
    h.isWin = flag(m, "isWin");
    h.totalWins = count(m, "totalWins");
    h.totalLosses = count(m, "totalLosses");
    h.winRate = number(m, "winRate", 0.0);
    if (const Value* mult = m.find("multiplier"); mult && !mult->isNull()) {
        if (!mult->isNumber()) malformed("multiplier is not a number");
        h.multiplier = mult->asNumber();
    }
    return h;
}

Map GameHistory::toJson() const {
    return Map{{"gameId", Value(gameId)},       {"gameType", Value(gameType)},
               {"betAmount", Value(betAmount)}, {"resultAmount", Value(resultAmount)},
               {"timestamp", stamp(timestamp)}, {"isWin", Value(isWin)},
               {"totalWins", Value(totalWins)}, {"totalLosses", Value(totalLosses)},
               {"winRate", Value(winRate)},     {"multiplier", multiplier ? Value(*multiplier) : Value()}};
}

GameHistory GameHistory::createNewEntry(const std::string& gameId, const std::string& gameType, bool isWin,
                                        const std::vector<GameHistory>& history, double betAmount, double resultAmount,
                                        std::optional<double> multiplier) {
    GameHistory h;
    h.gameId = gameId;
    h.gameType = gameType;
    h.isWin = isWin;
    h.betAmount = betAmount;
    h.resultAmount = resultAmount;
    h.multiplier = multiplier;
    h.carryTotalsFrom(history);
    h.timestamp = nowLocal();
    return h;
}

void GameHistory::carryTotalsFrom(const std::vector<GameHistory>& history) {
    const std::int64_t wins = history.empty() ? 0 : history.back().totalWins;
    const std::int64_t losses = history.empty() ? 0 : history.back().totalLosses;
    totalWins = isWin ? wins + 1 : wins;
    totalLosses = isWin ? losses : losses + 1;
    const std::int64_t games = totalWins + totalLosses;
    winRate = games == 0 ? 0.0 : static_cast<double>(totalWins) / static_cast<double>(games) * 100.0;
}

// ---- GameMultiplier ----

GameMultiplier GameMultiplier::fromJson(const Value& element) {
    const Map& m = asMap(element, "a multiplier record");
    GameMultiplier g;
    g.gameId = text(m, "gameId");
    g.gameType = text(m, "gameType");
    g.multiplierValue = number(m, "multiplierValue", std::nullopt);
    g.timestamp = readTimestamp(m);
    g.applied = flag(m, "applied");
    return g;
}

Map GameMultiplier::toJson() const {
    return Map{{"gameId", Value(gameId)},
               {"gameType", Value(gameType)},
               {"multiplierValue", Value(multiplierValue)},
               {"timestamp", stamp(timestamp)},
               {"applied", Value(applied)}};
}

// ---- UserModel ----

UserModel UserModel::fromJson(const Map& data, const std::string& documentId) {
    UserModel u;
    u.userId = documentId;  // the stored userId key is not read
    u.username = textOrEmpty(data, "username");
    u.email = textOrEmpty(data, "email");
    if (const Value* hash = data.find("passwordHash"); hash && !hash->isNull() && !hash->isText()) malformed("passwordHash is not text");
    u.walletBalance = number(data, "walletBalance", 0.0);
    u.betAmount = number(data, "betAmount", 0.0);
    u.depositRequest = number(data, "depositRequest", 0.0);
    u.withdrawalRequest = number(data, "withdrawalRequest", 0.0);
    u.totalWinAmount = number(data, "totalWinAmount", 0.0);
    u.totalLossAmount = number(data, "totalLossAmount", 0.0);
    u.upiId = optionalText(data, "upiId");
    u.profilePhotoBase64 = optionalText(data, "profilePhotoBase64");
    u.gameHistory = list<GameHistory>(data, "gameHistory");
    u.multiplierHistory = list<GameMultiplier>(data, "multiplierHistory");
    u.userRole = roleFromStored(data.find("userRole"));
    return u;
}

Map UserModel::toJson() const {
    return Map{{"userId", Value(userId)},
               {"username", Value(username)},
               {"email", Value(email)},
               {"walletBalance", Value(walletBalance)},
               {"upiId", optionalValue(upiId)},
               {"gameHistory", maps(gameHistory)},
               {"betAmount", Value(betAmount)},
               {"depositRequest", Value(depositRequest)},
               {"withdrawalRequest", Value(withdrawalRequest)},
               {"userRole", Value(roleName(userRole))},
               {"profilePhotoBase64", optionalValue(profilePhotoBase64)},
               {"totalWinAmount", Value(totalWinAmount)},
               {"totalLossAmount", Value(totalLossAmount)},
               {"multiplierHistory", maps(multiplierHistory)}};
}

QCoro::Task<std::optional<UserModel>> UserModel::registerUser(std::string email, std::string password, std::string username) {
    bool accountCreated = false;
    try {
        const clients::User user = co_await clients::Auth::instance().createUserWithEmailAndPassword(email, password);
        accountCreated = true;
        UserModel model;
        model.userId = user.uid;
        model.username = username;
        model.email = email;
        Map document = model.toJson();
        co_await clients::Database::instance().collection("users").doc(user.uid).set(std::move(document));
        co_return model;
    } catch (const std::exception& e) {
        qCWarning(app::lcApp, "Registration error: %s", e.what());
    }
    // An account without its record could never be used: take it back, so the
    // address can register again.
    if (accountCreated) {
        try {
            co_await clients::Auth::instance().deleteCurrentUser();
        } catch (const std::exception& e) {
            qCWarning(app::lcApp, "Registration error: %s", e.what());
        }
    }
    co_return std::nullopt;
}

QCoro::Task<> UserModel::changeStored(std::vector<std::string> keys, std::function<void(UserModel& stored)> change, bool ownAppend,
                                      AlsoInTransaction also) {
    const clients::DocumentReference ref = clients::Database::instance().collection("users").doc(userId);
    const std::string id = userId;
    const UserModel* own = this;
    const cloud::Version known = listsVersion;
    bool builtOnOwn = false;  // the lists were the model's own: no other writer since it read them
    cloud::Version read = 0;
    std::function<QCoro::Task<UserModel>(clients::Transaction&)> handler = [ref, id, keys, change, own, known, ownAppend, also, &builtOnOwn,
                                                                            &read](clients::Transaction& tx) -> QCoro::Task<UserModel> {
        auto isList = [](const std::string& key) { return key == "gameHistory" || key == "multiplierHistory"; };
        const bool listsNamed = std::any_of(keys.begin(), keys.end(), isList);
        // Only the keys this operation is about are read and written; the rest stays as
        // stored, whatever it holds. While the model's lists are the stored ones (the
        // document is still at their version), the lists are not read: the change builds
        // on their last elements, which is all an append needs.
        builtOnOwn = false;
        if (listsNamed && known != 0 && ownAppend) {
            std::vector<std::string> scalarKeys;
            for (const auto& key : keys)
                if (!isList(key)) scalarKeys.push_back(key);
            const cloud::DocumentSnapshot snapshot = co_await tx.get(ref, std::move(scalarKeys));
            if (!snapshot.exists) throw cloud::Error(cloud::code::kNotFound, "No document to update: users/" + id);
            read = snapshot.version;
            if (snapshot.version == known) {
                UserModel stored = fromJson(snapshot.data, id);
                stored.gameHistory = lastBefore(own->gameHistory);
                stored.multiplierHistory = lastBefore(own->multiplierHistory);
                change(stored);
                const Map scalars = stored.toJson();
                Map changed;
                bool unique = true;
                for (const auto& key : keys) {
                    if (key == "gameHistory")
                        unique = unique && !mayAlreadyHold(own->gameHistory, stored.gameHistory.back());
                    else if (key == "multiplierHistory")
                        unique = unique && !mayAlreadyHold(own->multiplierHistory, stored.multiplierHistory.back());
                    if (key == "gameHistory")
                        changed.set(key, Value(cloud::ArrayUnion{Array{Value(stored.gameHistory.back().toJson())}}));
                    else if (key == "multiplierHistory")
                        changed.set(key, Value(cloud::ArrayUnion{Array{Value(stored.multiplierHistory.back().toJson())}}));
                    else
                        changed.set(key, *scalars.find(key));
                }
                // Where a stored element may equal the new one, a union would leave it out:
                // the stored list is read to tell.
                if (unique) {
                    if (also) co_await also(tx);
                    tx.update(ref, changed);
                    builtOnOwn = true;
                    co_return stored;
                }
            }
        }
        std::vector<std::string> fields = keys;
        const cloud::DocumentSnapshot snapshot = co_await tx.get(ref, std::move(fields));
        if (!snapshot.exists) throw cloud::Error(cloud::code::kNotFound, "No document to update: users/" + id);
        read = snapshot.version;
        UserModel stored = fromJson(snapshot.data, id);
        const std::size_t games = stored.gameHistory.size(), multipliers = stored.multiplierHistory.size();
        change(stored);
        // The other keys' stored forms, made without the lists, which can be long.
        std::vector<GameHistory> history = std::move(stored.gameHistory);
        std::vector<GameMultiplier> records = std::move(stored.multiplierHistory);
        const Map scalars = stored.toJson();
        stored.gameHistory = std::move(history);
        stored.multiplierHistory = std::move(records);
        Map changed;
        for (const auto& key : keys) {
            if (key == "gameHistory")
                changed.set(key, appendedList(snapshot.data.find(key), stored.gameHistory, games));
            else if (key == "multiplierHistory")
                changed.set(key, appendedList(snapshot.data.find(key), stored.multiplierHistory, multipliers));
            else
                changed.set(key, *scalars.find(key));
        }
        if (also) co_await also(tx);
        tx.update(ref, changed);
        co_return stored;
    };
    cloud::Version written = 0;
    std::optional<UserModel> result;
    try {
        result = co_await clients::Database::instance().runTransaction<UserModel>(std::move(handler), &written);
    } catch (...) {
        listsVersion = 0;  // the model's own change stays, and so its lists are no longer the stored ones
        throw;
    }
    UserModel& stored = *result;
    // The model takes on what was stored under those keys; lists it built on are
    // already what was stored.
    bool bothLists = true;
    for (const char* list : {"gameHistory", "multiplierHistory"})
        bothLists = bothLists && std::find(keys.begin(), keys.end(), list) != keys.end();
    for (const auto& key : keys) {
        if (key == "walletBalance")
            walletBalance = stored.walletBalance;
        else if (key == "gameHistory") {
            if (!builtOnOwn) gameHistory = std::move(stored.gameHistory);
        } else if (key == "totalWinAmount")
            totalWinAmount = stored.totalWinAmount;
        else if (key == "totalLossAmount")
            totalLossAmount = stored.totalLossAmount;
        else if (key == "multiplierHistory") {
            if (!builtOnOwn) multiplierHistory = std::move(stored.multiplierHistory);
        } else
            throw std::logic_error("changeStored cannot take on the key " + key);
    }
    // The lists are as stored at the commit's version when nobody wrote between the
    // version they were known at and this change, or when this change read both.
    listsVersion = bothLists ? written : versionAfterOwnWrite(known, DocumentVersions{read, written});
}

GameHistory UserModel::bookGame(GameHistory entry, bool countAmounts) {
    auto finite = [](double amount, const char* what) {
        if (!std::isfinite(amount)) throw NotFiniteAmount(std::string("The game's ") + what + " is not a finite number");
        return amount;
    };
    finite(entry.betAmount, "stake");
    finite(entry.resultAmount, "result");
    if (entry.multiplier) finite(*entry.multiplier, "multiplier");
    double wins = totalWinAmount, losses = totalLossAmount;
    if (countAmounts) {
        if (entry.isWin)
            wins = finite(wins + entry.resultAmount, "win total");
        else
            losses = finite(losses + entry.betAmount, "loss total");
    }
    entry.carryTotalsFrom(gameHistory);
    gameHistory.push_back(entry);
    totalWinAmount = wins;
    totalLossAmount = losses;
    return entry;
}

QCoro::Task<> UserModel::updateWalletBalance(bool isCredit, double amount) {
    const double delta = isCredit ? amount : -amount;
    // The model's own change where the rule allows it on the model's copy; the stored
    // balance decides.
    try {
        walletBalance = changedBalance(walletBalance, delta);
    } catch (const BalanceRefused&) {
    }
    std::function<void(UserModel&)> change = [delta](UserModel& stored) {
        stored.walletBalance = changedBalance(stored.walletBalance, delta);
    };
    std::vector<std::string> keys{"walletBalance"};  // named: GCC 12 cannot await with a braced list inside
    co_await changeStored(std::move(keys), std::move(change), false);
}

QCoro::Task<> UserModel::addGameHistory(GameHistory entry, double payout, AlsoInTransaction also) {
    co_await bookStored(std::move(entry), true, payout, std::move(also));
}

QCoro::Task<> UserModel::appendToHistory(GameHistory entry, double payout, AlsoInTransaction also) {
    co_await bookStored(std::move(entry), false, payout, std::move(also));
}

QCoro::Task<> UserModel::bookStored(GameHistory entry, bool countAmounts, double payout, AlsoInTransaction also) {
    bookGame(entry, countAmounts);
    const bool credit = payout > 0;
    if (credit) {
        try {
            walletBalance = changedBalance(walletBalance, payout);
        } catch (const BalanceRefused&) {
        }
    }
    std::function<void(UserModel&)> change = [entry, countAmounts, credit, payout](UserModel& stored) {
        stored.bookGame(entry, countAmounts);
        if (credit) stored.walletBalance = changedBalance(stored.walletBalance, payout);
    };
    // A loss writes nothing but its entry (and with countAmounts its total).
    std::vector<std::string> keys{"gameHistory"};
    if (countAmounts) keys.insert(keys.end(), {"totalWinAmount", "totalLossAmount"});
    if (credit) keys.push_back("walletBalance");
    co_await changeStored(std::move(keys), std::move(change), true, std::move(also));
}

QCoro::Task<> UserModel::addMultiplier(GameMultiplier record) {
    multiplierHistory.push_back(record);
    std::function<void(UserModel&)> change = [record](UserModel& stored) { stored.multiplierHistory.push_back(record); };
    std::vector<std::string> keys{"multiplierHistory"};
    co_await changeStored(std::move(keys), std::move(change), true);
}

QCoro::Task<> UserModel::changeRecord(std::vector<std::string> keys, std::function<void(UserModel&)> change, AlsoInTransaction also) {
    const double balance = walletBalance, wins = totalWinAmount, losses = totalLossAmount;
    const std::size_t games = gameHistory.size(), multipliers = multiplierHistory.size();
    const cloud::Version known = listsVersion;
    auto restore = [this, balance, wins, losses, games, multipliers, known] {
        walletBalance = balance;
        totalWinAmount = wins;
        totalLossAmount = losses;
        gameHistory.resize(std::min(games, gameHistory.size()));
        multiplierHistory.resize(std::min(multipliers, multiplierHistory.size()));
        listsVersion = known;
    };
    bool own = true;
    try {
        change(*this);
    } catch (const BalanceRefused&) {
        // The stored document decides; without the model's own elements its lists are read.
        restore();
        own = false;
    }
    try {
        co_await changeStored(std::move(keys), std::move(change), own, std::move(also));
    } catch (...) {
        // Nothing was written: the model as it was is still the document at its version.
        restore();
        throw;
    }
}

QCoro::Task<> UserModel::updateProfilePhoto(std::string base64) {
    profilePhotoBase64 = base64;
    Map change{{"profilePhotoBase64", Value(std::move(base64))}};
    co_await clients::Database::instance().collection("users").doc(userId).update(std::move(change));
}

QCoro::Task<> UserModel::removeProfilePhoto() {
    profilePhotoBase64.reset();
    Map change{{"profilePhotoBase64", Value()}};
    co_await clients::Database::instance().collection("users").doc(userId).update(std::move(change));
}

std::optional<std::string> UserModel::base64ToBytes(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    const auto result = QByteArray::fromBase64Encoding(QByteArray::fromStdString(*text), QByteArray::AbortOnBase64DecodingErrors);
    if (!result) {
        qCWarning(app::lcApp, "Error decoding Base64 image: invalid Base64 text");
        return std::nullopt;
    }
    return result.decoded.toStdString();
}

}  // namespace app

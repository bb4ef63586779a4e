#pragma once

// The dashboard's users page: the players, live, highest balance first, each on a
// card that opens to show the player's figures, the role change and the balance
// adjustment. The page holds only the players scrolled to so far: it reads them a
// page at a time from the store's ordered query.

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <utility>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "admin/admin_widgets.h"
#include "admin/rows.h"
#include "database_client.h"

class QStackedWidget;

namespace app::admin {

struct UserRow {
    std::string id;
    QString name;   // "Unknown User" without a username
    QString email;  // "No email" without one
    double balance = 0.0;
    bool isAdmin = false;               // `userRole` is exactly "admin"
    std::int64_t wins = 0, losses = 0;  // from the last history entry
    double winRate = 0.0;

    static UserRow read(const cloud::DocumentSnapshot& doc);
};

// The store's order of the balance query: highest balance first, equal balances by
// document id, highest first.
struct BalanceOrder {
    using Key = std::pair<double, std::string>;
    static Key of(const UserRow& row);
    bool operator()(const Key& a, const Key& b) const { return a.first != b.first ? a.first > b.first : a.second > b.second; }
};

class UsersTab final : public QWidget {
public:
    // The card's actions get the row as it was drawn when the button went down.
    using Action = std::function<void(const UserRow& row)>;

    UsersTab(Action toggleAdmin, Action adjustBalance, QWidget* parent = nullptr);
    ~UsersTab() override;

    // Players read per page of the list.
    static constexpr std::size_t kPage = 100;

    // Starts the live query of the first page unless it is running.
    void listen();
    void stop();
    [[nodiscard]] bool isListening() const { return listening_; }
    // Whether more players are on their way.
    [[nodiscard]] bool isReading() const { return rankedWaiting_ || unrankedReading_; }
    // The players the page holds, in the order shown.
    [[nodiscard]] std::size_t rowCount() const { return ranked_.size() + unranked_.size(); }
    [[nodiscard]] const UserRow* rowAt(std::size_t i) const;
    [[nodiscard]] CardList* list() const { return list_; }

    // The players with a number as balance, highest first: a page of them more each
    // time the list is scrolled near its end.
    static clients::Query rankedQuery(std::size_t limit);

    [[nodiscard]] bool isExpanded(const std::string& id) const { return expanded_.count(id) != 0; }
    void setExpanded(const std::string& id, bool open);

private:
    void reset();
    // Drops every row and what was being read (keeps the ranked query and its limit).
    void forgetRows();
    void follow(std::size_t limit);
    void apply(const clients::QueryChanges& changes);
    void showError(const cloud::Error& error, bool fromListener);
    void showPage();
    // Reads more when the view reaches the end of what the page holds.
    void moreIfNeeded();
    // The players the balance query leaves out (no balance, or one that is not a number),
    // after the ranked ones, in id order.
    QCoro::Task<> readUnranked(std::uint64_t epoch);

    Action toggleAdmin_;
    Action adjustBalance_;
    QStackedWidget* pages_;
    Notice* error_;
    CardList* list_;
    clients::ListenerRegistration listener_;
    bool listening_ = false;
    std::uint64_t epoch_ = 0;  // counts listen() and stop(), so late answers of an earlier one are dropped
    OrderedRows<UserRow, BalanceOrder::Key, BalanceOrder> ranked_{&BalanceOrder::of};
    std::size_t limit_ = 0;       // of the ranked query that is listened to
    bool rankedWaiting_ = false;  // its first delivery is still to come
    bool rankedDone_ = false;     // it holds every ranked player
    std::vector<UserRow> unranked_;
    std::optional<cloud::DocumentSnapshot> unrankedAfter_;  // where the id-order reading goes on
    bool unrankedReading_ = false;
    bool unrankedDone_ = false;
    std::unordered_set<std::string> expanded_;  // by document id, so a card stays open across deliveries
    int closedHeight_ = 0, openHeight_ = 0;
};

}  // namespace app::admin

#pragma once

// The dashboard's users page: every player document, live, highest balance first,
// each on a card that opens to show the player's figures, the role change and the
// balance adjustment.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "admin_widgets.h"
#include "database_client.h"

class QStackedWidget;

namespace app::admin {

struct UserRow {
    std::string id;
    QString name;   // "Unknown User" without a username
    QString email;  // "No email" without one
    double balance = 0.0;
    bool isAdmin = false;  // `userRole` is exactly "admin"
    std::int64_t wins = 0, losses = 0;  // from the last history entry
    double winRate = 0.0;

    static UserRow read(const cloud::DocumentSnapshot& doc);
};

// Highest balance first; equal balances keep the order the store delivered.
void sortByBalance(std::vector<UserRow>& rows);

class UsersTab final : public QWidget {
public:
    // The card's actions get the row as it was drawn when the button went down.
    using Action = std::function<void(const UserRow& row)>;

    UsersTab(Action toggleAdmin, Action adjustBalance, QWidget* parent = nullptr);
    ~UsersTab() override;

    // Starts the live query of the whole collection unless it is running.
    void listen();
    void stop();
    [[nodiscard]] bool isListening() const { return listening_; }
    [[nodiscard]] const std::vector<UserRow>& rows() const { return rows_; }
    [[nodiscard]] CardList* list() const { return list_; }

    [[nodiscard]] bool isExpanded(const std::string& id) const { return expanded_.count(id) != 0; }
    void setExpanded(const std::string& id, bool open);

private:
    void showRows(const clients::QuerySnapshot& snapshot);
    void showError(const cloud::Error& error);

    Action toggleAdmin_;
    Action adjustBalance_;
    QStackedWidget* pages_;
    Notice* error_;
    CardList* list_;
    clients::ListenerRegistration listener_;
    bool listening_ = false;
    std::vector<UserRow> rows_;
    std::unordered_set<std::string> expanded_;  // by document id, so a card stays open across deliveries
    int closedHeight_ = 0, openHeight_ = 0;
};

}  // namespace app::admin

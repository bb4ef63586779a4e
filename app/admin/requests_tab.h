#pragma once

// The dashboard's live request tabs: every player with a pending deposit (or
// withdrawal) request, one card each, with Approve and Reject.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "admin/admin_widgets.h"
#include "admin/rows.h"
#include "database_client.h"

class QStackedWidget;

namespace app::admin {

enum class RequestKind { deposit, withdrawal };

// What a card shows, read from the document as the live query delivered it. The
// card's actions get the row as it was drawn when the button went down, so they
// settle the request the administrator saw.
struct RequestRow {
    std::string id;
    cloud::Map data;
    double amount = 0.0;
    QString name;  // "Unknown Gamer" without a username
    double balance = 0.0;
    std::int64_t wins = 0, losses = 0;  // from the last history entry
    QString upiId;                      // "Not provided" without one
    double totalWinAmount = 0.0;

    static RequestRow read(const cloud::DocumentSnapshot& doc, RequestKind kind);
    // An equal balance covers the amount.
    [[nodiscard]] bool covered() const { return balance >= amount; }
};

class RequestsTab final : public QWidget {
public:
    using Action = std::function<void(const RequestRow& row)>;

    RequestsTab(RequestKind kind, Action approve, Action reject, QWidget* parent = nullptr);
    ~RequestsTab() override;

    // Starts the live query unless it is running; after an error it starts afresh.
    void listen();
    void stop();
    [[nodiscard]] bool isListening() const { return listening_; }
    [[nodiscard]] const std::vector<RequestRow>& rows() const { return rows_.rows(); }
    [[nodiscard]] CardList* list() const { return list_; }

    // The query: users whose request field is greater than the double 0.0, which the
    // store compares by value, so integer requests are selected too.
    static clients::Query query(RequestKind kind);

private:
    // Applies what changed; the store delivers the requests in id order.
    void apply(const clients::QueryChanges& changes);
    void showError(const cloud::Error& error);
    int cardHeight(const RequestRow& row) const;

    RequestKind kind_;
    Action approve_;
    Action reject_;
    QStackedWidget* pages_;
    Notice* error_;
    CardList* list_;
    clients::ListenerRegistration listener_;
    bool listening_ = false;
    OrderedRows<RequestRow, std::string> rows_{[](const RequestRow& r) { return r.id; }};
    int plainHeight_ = 0, warningHeight_ = 0;
};

}  // namespace app::admin

#pragma once

// The wallet's transactions list: one line per game result or pending request, built
// from the player's document on every read and never stored.

#include <QAbstractListModel>
#include <QColor>
#include <QString>
#include <QStyledItemDelegate>

#include <optional>
#include <vector>

#include "format.h"

namespace app {

struct WalletEntry {
    QString type;  // "win", "loss", "deposit" or "withdrawal"
    double amount = 0.0;
    QString date;    // day and short month, as the list shows it: "5 Mar"
    QString status;  // "completed" for game results, "pending" for requests
    std::optional<QString> game;
    // When it happened: the game's time, or the time of the read for a pending request.
    // The list is ordered by it, newest first.
    fw::Format::TimePoint when{};
};

// How an entry's type is shown: its label, Material icon and colour.
struct WalletEntryLook {
    QString label;
    QString icon;
    QColor color;
    static WalletEntryLook of(const QString& type);
};

class WalletEntriesModel final : public QAbstractListModel {
public:
    enum Role {
        TitleRole = Qt::UserRole + 1,  // also the display text
        DateRole,
        AmountTextRole,  // "+₹500.00"
        AmountColorRole,
        TypeRole,
        StatusRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setEntries(std::vector<WalletEntry> entries);
    [[nodiscard]] const std::vector<WalletEntry>& entries() const { return entries_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The type's label, then " - " and the game when there is one.
    static QString title(const WalletEntry& entry);
    // "+" for deposits and wins, "-" for the rest, then "₹" and two decimals.
    static QString amountText(const WalletEntry& entry);
    static QColor amountColor(const WalletEntry& entry);

private:
    std::vector<WalletEntry> entries_;
};

// Paints one entry as a card: the type's icon in a tinted circle, the title over the
// date, and the signed amount at the right.
class WalletEntryDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int cardHeight = 72;
    static constexpr int gap = 10;
    static constexpr int scrollBarRoom = 12;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // One entry's card in `row`, with the room below it and the scroll bar's at its right.
    static void _buildTransactionItem(QPainter* painter, const QRect& row, const QModelIndex& index);
};

}  // namespace app

#pragma once

// The profile's game history list: one row per entry, newest first, painted by a delegate
// (a player's history only grows, so the rows are not widgets).

#include <QAbstractListModel>
#include <QString>
#include <QStyledItemDelegate>

#include <vector>

#include "models/user_model.h"

namespace app {

class ProfileHistoryModel final : public QAbstractListModel {
public:
    enum Role { TitleRole = Qt::UserRole + 1, DateRole, AmountRole, MultiplierRole, WinRole };

    struct Row {
        QString title;       // the game type in capitals
        QString date;        // dd/MM/yyyy HH:mm
        QString amount;      // +₹payout or -₹stake
        QString multiplier;  // x2.5, empty without a multiplier
        bool won = false;
    };

    using QAbstractListModel::QAbstractListModel;

    // A sorted copy, newest first; `history` itself keeps its stored order.
    void setHistory(const std::vector<GameHistory>& history);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // day/month/year hours:minutes, day and month two digits, the stored wall-clock time.
    static QString formatDate(const TimePoint& date);

private:
    std::vector<Row> rows_;
};

class ProfileHistoryDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // One entry's row in `row`: the won or lost badge, the game and its date, the amount
    // and the multiplier's tag, on a frame tinted green or red.
    static void _buildGameHistoryItem(QPainter* painter, const QRect& row, const QModelIndex& index);
};

}  // namespace app

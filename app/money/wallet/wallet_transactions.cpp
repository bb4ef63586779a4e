/*
 * Turns wallet entries into a list model and paints each row as a card. setEntries swaps the whole
 * list under a model reset. data answers each role with text or colour worked out on the fly from
 * the entry. The delegate reads those roles back through the index to draw. The type string drives
 * all of it: WalletEntryLook::of picks the label, icon and colour, and isCredit picks the sign and
 * the amount's colour.
 */
#include "money/wallet/wallet_transactions.h"

#include <QPainter>

#include "colors.h"
#include "icons.h"
#include "theme.h"
#include "widgets/money_text.h"
#include "widgets/paint_helpers.h"

namespace app {
namespace {

// Only "deposit" and "win" are credits. "withdrawal", "loss" and any unknown type are debits, so
// they get "-" and red.
bool isCredit(const QString& type) { return type == "deposit" || type == "win"; }

// Fill colour of every card.
const QColor kCard(0x1E, 0x1E, 0x1E);

}  // namespace

// Unknown or empty types get the generic "Transaction" look with the swap icon in blue instead of
// failing.
WalletEntryLook WalletEntryLook::of(const QString& type) {
    if (type == "deposit") return {"Deposit", "add_circle", fw::colors::greenAccent};
    if (type == "withdrawal") return {"Withdrawal", "remove_circle", fw::colors::redAccent};
    if (type == "win") return {"Win", "emoji_events", fw::colors::amberAccent};
    if (type == "loss") return {"Loss", "remove_circle_outline", fw::colors::orangeAccent};
    return {"Transaction", "swap_horiz", fw::colors::blueAccent};
}

// A full reset makes attached views drop every row and ask again. The vector is taken by value so
// callers can move theirs in without a copy.
void WalletEntriesModel::setEntries(std::vector<WalletEntry> entries) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

// A flat list: a valid parent never has children.
int WalletEntriesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(entries_.size()); }

QVariant WalletEntriesModel::data(const QModelIndex& index, int role) const {
    // Rows outside 0..rowCount()-1 give an empty QVariant instead of reading past the vector.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const WalletEntry& e = entries_[static_cast<std::size_t>(index.row())];
    switch (role) {
        // The display role shares the title, so plain views show the same text as the delegate.
        case Qt::DisplayRole:
        case TitleRole:
            return title(e);
        case DateRole:
            return e.date;
        case AmountTextRole:
            return amountText(e);
        case AmountColorRole:
            return amountColor(e);
        case TypeRole:
            return e.type;
        case StatusRole:
            return e.status;
        default:
            return {};
    }
}

QString WalletEntriesModel::title(const WalletEntry& entry) {
    const QString label = WalletEntryLook::of(entry.type).label;
    // A win with game "Dice" gives "Win - Dice". Without a game, only the label is used.
    return entry.game ? label + " - " + *entry.game : label;
}

QString WalletEntriesModel::amountText(const WalletEntry& entry) {
    return QString(isCredit(entry.type) ? "+" : "-") + rupees(entry.amount);
}

QColor WalletEntriesModel::amountColor(const WalletEntry& entry) {
    return isCredit(entry.type) ? fw::colors::greenAccent : fw::colors::redAccent;
}

QSize WalletEntryDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // Width 0 leaves the width to the list. Each row is 72 + 10 = 82 pixels tall.
    return {0, cardHeight + gap};  // as wide as the list makes it
}

void WalletEntryDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    _buildTransactionItem(p, option.rect, index);
}

void WalletEntryDelegate::_buildTransactionItem(QPainter* p, const QRect& row, const QModelIndex& index) {
    const QString type = index.data(WalletEntriesModel::TypeRole).toString();
    const WalletEntryLook look = WalletEntryLook::of(type);
    // Room at the right for the list's scroll bar.
    const QRectF card = QRectF(row).adjusted(0, 0, -scrollBarRoom, -gap);

    // Saved and restored so this row's pen, brush and fonts don't carry over to the next row
    // painted with the same painter.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(fw::colors::white10, 1));
    p->setBrush(kCard);
    // Insetting by half a pixel puts the 1-pixel border on pixel centres, fully inside the card.
    p->drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 15, 15);

    // The type's icon in a circle tinted with its colour.
    const QRectF circle(card.left() + 16, card.center().y() - 22, 44, 44);
    p->setPen(Qt::NoPen);
    p->setBrush(fw::Theme::withOpacity(look.color, 0.2));
    p->drawEllipse(circle);
    p->setPen(look.color);
    p->setFont(fw::Icons::font(24));
    p->drawText(circle, Qt::AlignCenter, fw::Icons::glyph(look.icon));

    // The amount at the right; the title and date take what is left.
    const QFont amountFont = paint::font(16, QFont::Bold);
    const QString amount = index.data(WalletEntriesModel::AmountTextRole).toString();
    const double amountW = QFontMetricsF(amountFont).horizontalAdvance(amount);
    // The amount is measured first, so it is never cut off; the title gets whatever width is left.
    const QRectF amountBox(card.right() - 16 - amountW, card.top(), amountW, card.height());
    p->setFont(amountFont);
    p->setPen(index.data(WalletEntriesModel::AmountColorRole).value<QColor>());
    p->drawText(amountBox, Qt::AlignRight | Qt::AlignVCenter, amount);

    const double textLeft = circle.right() + 14;
    // Card 388 wide: the circle ends at 60, so textLeft is 74. An 80-wide amount starts at 388 -
    // 16 - 80 = 292, giving textW = 292 - 12 - 74 = 206. A very wide amount clamps this to 0.
    const double textW = std::max(0.0, amountBox.left() - 12 - textLeft);
    const QFont titleFont = paint::font(15, QFont::DemiBold);
    const QFont dateFont = paint::font(12);
    // Titles wider than textW end in an ellipsis instead of running under the amount.
    const QString title = QFontMetricsF(titleFont).elidedText(index.data(WalletEntriesModel::TitleRole).toString(), Qt::ElideRight, textW);
    p->setFont(titleFont);
    p->setPen(fw::colors::white);
    // The title band covers 14–36 and the date band 38–56, both inside the 72-pixel card.
    p->drawText(QRectF(textLeft, card.top() + 14, textW, 22), Qt::AlignLeft | Qt::AlignVCenter, title);
    p->setFont(dateFont);
    p->setPen(fw::colors::white54);
    p->drawText(QRectF(textLeft, card.top() + 38, textW, 18), Qt::AlignLeft | Qt::AlignVCenter,
                index.data(WalletEntriesModel::DateRole).toString());
    p->restore();
}

}  // namespace app

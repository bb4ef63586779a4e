/*
 * Turns a list of game history entries into display rows and paints each row. setHistory sorts
 * pointers to the caller's entries newest first, formats the title, date, amount and multiplier
 * once into a Row, and resets the model. data hands those strings out by role. The delegate reads
 * them back only through the roles, so painting never touches GameHistory itself. The sorted
 * pointers are used only inside setHistory, while `history` is still alive.
 */
#include "profile/profile_history.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <chrono>

#include "colors.h"
#include "format.h"
#include "icons.h"
#include "theme.h"
#include "widgets/paint_helpers.h"

namespace app {

namespace {
// Each row's height includes kRowGap, but the painted frame stops kRowGap short of the bottom,
// which leaves the gap between rows.
constexpr int kRowHeight = 72;
constexpr int kRowGap = 8;
}  // namespace

void ProfileHistoryModel::setHistory(const std::vector<GameHistory>& history) {
    std::vector<const GameHistory*> order;
    order.reserve(history.size());
    for (const GameHistory& h : history) order.push_back(&h);
    // Sorting pointers avoids copying whole entries. The sort is stable, so entries with equal
    // timestamps keep their stored order.
    std::stable_sort(order.begin(), order.end(), [](const GameHistory* a, const GameHistory* b) { return a->timestamp > b->timestamp; });

    // The rebuild of rows_ sits between beginResetModel and endResetModel so attached views
    // discard their old indexes before the rows change.
    beginResetModel();
    rows_.clear();
    rows_.reserve(order.size());
    for (const GameHistory* h : order) {
        Row row;
        row.title = QString::fromStdString(h->gameType).toUpper();
        row.date = formatDate(h->timestamp);
        // A win shows the payout (resultAmount) and a loss shows the stake (betAmount), each after
        // its sign and the rupee symbol.
        row.amount = h->isWin ? "+₹" + fw::Format::shortest(h->resultAmount) : "-₹" + fw::Format::shortest(h->betAmount);
        // The multiplier has one decimal place. Without one the field stays empty, and the
        // delegate then centres the amount vertically.
        if (h->multiplier) row.multiplier = "x" + fw::Format::fixed(*h->multiplier, 1);
        row.won = h->isWin;
        rows_.push_back(std::move(row));
    }
    endResetModel();
}

// In a flat list only the invalid root has children.
int ProfileHistoryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

QVariant ProfileHistoryModel::data(const QModelIndex& index, int role) const {
    // An invalid or out-of-range index gives an empty QVariant instead of reading past rows_.
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const Row& r = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        // DisplayRole falls through to the title, so a default view still shows the game name.
        case Qt::DisplayRole:
        case TitleRole:
            return r.title;
        case DateRole:
            return r.date;
        case AmountRole:
            return r.amount;
        case MultiplierRole:
            return r.multiplier;
        case WinRole:
            return r.won;
        default:
            return {};
    }
}

QString ProfileHistoryModel::formatDate(const TimePoint& date) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    // The time point becomes milliseconds since the epoch and is shown in the machine's local time
    // zone.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    const QDate d = local.date();
    const QTime t = local.time();
    // This pads to two digits with '0', so 7 becomes "07". The year is not padded.
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return two(d.day()) + "/" + two(d.month()) + "/" + QString::number(d.year()) + " " + two(t.hour()) + ":" + two(t.minute());
}

// No width of its own: the list gives each row its viewport's width, which shrinks when
// the vertical bar shows, so a row never reaches past the list's side.
QSize ProfileHistoryDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return {0, kRowHeight + kRowGap}; }

void ProfileHistoryDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    _buildGameHistoryItem(p, option.rect, index);
}

void ProfileHistoryDelegate::_buildGameHistoryItem(QPainter* p, const QRect& row, const QModelIndex& index) {
    const bool won = index.data(ProfileHistoryModel::WinRole).toBool();
    const QColor tone = won ? fw::colors::green : fw::colors::red;
    // The half-pixel inset puts the 1 px pen on pixel centres for a crisp border.
    const QRectF frame = QRectF(row).adjusted(0.5, 0.5, -0.5, -kRowGap - 0.5);

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(fw::Theme::withOpacity(tone, 0.3), 1));
    p->setBrush(fw::Theme::withOpacity(tone, 0.1));
    p->drawRoundedRect(frame, 12, 12);

    // The square badge with a trophy or a cross.
    const QRectF badge(frame.left() + 12, frame.center().y() - 22, 44, 44);
    p->setPen(Qt::NoPen);
    p->setBrush(fw::Theme::withOpacity(tone, 0.2));
    p->drawRoundedRect(badge, 10, 10);
    // The 24 px glyph is drawn at the device's pixel ratio. It is offset by 12 so it centres in
    // the 44 px badge, and it is skipped if the icon can't be loaded.
    const QPixmap glyph = fw::Icons::pixmap(won ? "emoji_events" : "close", 24, tone, p->device()->devicePixelRatioF());
    if (!glyph.isNull()) p->drawPixmap(QPointF(badge.center().x() - 12, badge.center().y() - 12), glyph);

    const double textLeft = badge.right() + 14;
    const double right = frame.right() - 14;
    const QString multiplier = index.data(ProfileHistoryModel::MultiplierRole).toString();

    p->setFont(paint::font(15, QFont::Bold));
    p->setPen(fw::colors::white);
    // With a multiplier, the amount sits in a 26 px box 10 px below the top, with the tag under
    // it. Without one, the box spans the frame's full height.
    const QRectF amountBox(right - 160, frame.top() + (multiplier.isEmpty() ? 0 : 10), 160, multiplier.isEmpty() ? frame.height() : 26);
    p->setPen(won ? fw::colors::greenAccent : fw::colors::redAccent);
    p->drawText(amountBox, Qt::AlignRight | Qt::AlignVCenter, index.data(ProfileHistoryModel::AmountRole).toString());
    if (!multiplier.isEmpty()) {
        p->setFont(paint::font(11, QFont::Bold));
        // The tag is the text's width plus 6 px of padding on each side, right-aligned with the
        // amount.
        const double w = p->fontMetrics().horizontalAdvance(multiplier) + 12;
        const QRectF tag(right - w, amountBox.bottom() + 4, w, 18);
        p->setPen(Qt::NoPen);
        p->setBrush(fw::Theme::withOpacity(fw::colors::purpleAccent, 0.3));
        p->drawRoundedRect(tag, 6, 6);
        p->setPen(fw::colors::purpleAccent100);
        p->drawText(tag, Qt::AlignCenter, multiplier);
    }

    // The title and date leave 170 px for the amount column (its 160 px box plus 10 px of space),
    // clamped to zero on narrow rows.
    const double textWidth = std::max(0.0, right - 170 - textLeft);
    p->setFont(paint::font(15, QFont::Bold));
    p->setPen(fw::colors::white);
    p->drawText(
        QRectF(textLeft, frame.top() + 14, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
        p->fontMetrics().elidedText(index.data(ProfileHistoryModel::TitleRole).toString(), Qt::ElideRight, static_cast<int>(textWidth)));
    p->setFont(paint::font(12));
    p->setPen(fw::colors::white60);
    p->drawText(QRectF(textLeft, frame.top() + 38, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                index.data(ProfileHistoryModel::DateRole).toString());
    // Restoring undoes the pen, brush, font and render hint, so the next item starts from the
    // view's painter state.
    p->restore();
}

}  // namespace app

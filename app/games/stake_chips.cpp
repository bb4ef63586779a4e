/*
 * Builds the stake chip buttons for a horizontal row, one per amount. Each chip is styled from the
 * StakeChips look and reports its amount through the `chosen` callback.
 */
#include "games/stake_chips.h"

#include <QBoxLayout>
#include <QPushButton>

#include "format.h"
#include "widgets/money_text.h"
#include "widgets/paint_helpers.h"

namespace app {

QList<QPushButton*> addStakeChips(QHBoxLayout* row, const std::vector<double>& amounts, const StakeChips& look,
                                  std::function<void(double)> chosen) {
    row->setSpacing(10);
    QList<QPushButton*> chips;
    for (const double amount : amounts) {
        auto* chip = new QPushButton(rupees(amount, 0));
        // With prefix "stakeChip" and amount 100 the name is "stakeChip100". Amounts are written
        // with no decimals, so 100.4 and 100 would get the same name.
        chip->setObjectName(QString::fromLatin1(look.namePrefix) + fw::Format::fixed(amount, 0));
        chip->setCheckable(look.checkable);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFixedHeight(look.height);
        chip->setFont(paint::font(15, QFont::Bold));
        chip->setStyleSheet(look.styleSheet);
        // The row is the connection's context, so clicks stop reaching `chosen` once the layout is
        // destroyed. The amount is captured by value for each chip.
        QObject::connect(chip, &QPushButton::clicked, row, [chosen, amount] { chosen(amount); });
        row->addWidget(chip, 1);
        chips.append(chip);
    }
    return chips;
}

}  // namespace app

#pragma once

// The row of stake chips the colour and spin games show: one button per amount, labelled
// with its whole rupees ("₹100"), all as wide, 10 apart.

#include <QList>
#include <QString>

#include <functional>
#include <vector>

class QHBoxLayout;
class QPushButton;

namespace app {

struct StakeChips {
    const char* namePrefix;  // each chip is named this and its amount ("stakeChip100")
    int height = 40;
    QString styleSheet;
    bool checkable = false;  // a chip stays down while its amount is the stake
};

// Lays the chips out in `row` (spacing 10, equal stretch) and gives them in the order of
// `amounts`; a click calls `chosen` with the chip's amount.
QList<QPushButton*> addStakeChips(QHBoxLayout* row, const std::vector<double>& amounts, const StakeChips& look,
                                  std::function<void(double)> chosen);

}  // namespace app

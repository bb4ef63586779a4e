/*
 * Puts the rupee sign before the framework's fixed-point formatting of the amount.
 */
#include "widgets/money_text.h"

#include "format.h"

namespace app {

QString rupees(double amount, int decimals) { return QStringLiteral("₹") + fw::Format::fixed(amount, decimals); }

}  // namespace app

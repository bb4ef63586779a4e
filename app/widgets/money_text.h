#pragma once

// The rupee amounts the pages show.

#include <QString>

namespace app {

// "₹" and the amount with `decimals` digits after the point, without grouping, rounded
// half away from zero: rupees(1234.5) is "₹1234.50", rupees(2.5, 0) is "₹3".
QString rupees(double amount, int decimals = 2);

}  // namespace app

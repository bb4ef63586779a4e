#pragma once

// The looks the pages give their message bars. A page takes the one it uses and sets
// what is its own on top (an icon, a font size, how long it stays).

#include <QColor>
#include <QMargins>
#include <QString>

#include <chrono>

#include "clock.h"
#include "message_bar.h"

class QWidget;

namespace app::bars {

// The framework's bar: square, across the bottom edge, grey unless told otherwise.
fw::MessageBar::Options square(const QString& text, const QColor& background = fw::MessageBar::Options().background,
                               fw::Clock::Duration duration = std::chrono::seconds(4));

// A bar with corners of radius 10 floating above the bottom edge, inset by `margins`.
fw::MessageBar::Options floating(const QString& text, const QColor& background,
                                 const QMargins& margins = fw::MessageBar::Options().margins);

// The result of a request on the money and profile pages: floating for 3 s, a white
// check-circle icon on green accent 700 or an error icon on red accent, a gap of 10.
fw::MessageBar::Options result(const QString& text, bool isError);

// Shows `bar` through the message bar host of `from` (or of its window).
void show(QWidget* from, const fw::MessageBar::Options& bar);

}  // namespace app::bars

/*
 * Fills framework message-bar options for the app's bar looks. result builds on floating, and show
 * hands any set of options to the host found from a widget.
 */
#include "widgets/message_bars.h"

#include "colors.h"
#include "message_bar_host.h"

namespace app::bars {

using namespace std::chrono_literals;

fw::MessageBar::Options square(const QString& text, const QColor& background, fw::Clock::Duration duration) {
    fw::MessageBar::Options bar;
    bar.text = text;
    bar.background = background;
    bar.duration = duration;
    return bar;
}

fw::MessageBar::Options floating(const QString& text, const QColor& background, const QMargins& margins) {
    fw::MessageBar::Options bar;
    bar.text = text;
    bar.background = background;
    bar.floating = true;
    bar.radius = 10;
    bar.margins = margins;
    return bar;
}

fw::MessageBar::Options result(const QString& text, bool isError) {
    // floating keeps the framework's default margins and leaves the duration alone, so the
    // duration is set below.
    fw::MessageBar::Options bar = floating(text, isError ? fw::colors::redAccent : fw::colors::greenAccent700);
    bar.icon = isError ? "error" : "check_circle";
    bar.iconColor = fw::colors::white;
    bar.gap = 10;
    bar.textColor = fw::colors::white;
    bar.duration = 3s;
    return bar;
}

// Shows the bar through the host that MessageBarHost::of finds for `from`.
void show(QWidget* from, const fw::MessageBar::Options& bar) { fw::MessageBarHost::of(from)->show(bar); }

}  // namespace app::bars

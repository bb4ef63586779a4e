// The colour game's view: the builders of the page's sections and of the result dialog,
// and the bringing of every widget in line with the page's state.

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>

#include "colors.h"
#include "format.h"
#include "games/colour/color_prediction.h"
#include "games/colour/color_prediction_widgets.h"
#include "games/stake_chips.h"
#include "icons.h"
#include "widgets/css.h"
#include "widgets/loading_view.h"
#include "widgets/money_text.h"
#include "widgets/page_controls.h"
#include "widgets/page_scaffold.h"
#include "widgets/paint_helpers.h"
#include "widgets/progress_indicator.h"
#include "widgets/text_label.h"
#include "widgets/tight_layout.h"

namespace app {
namespace {

// refresh pairs chip i with kStakes[i], so this order must match the chips built from it.
const std::int64_t kStakes[] = {100, 200, 500, 1000};
const QColor kCard(0xFF, 0xFF, 0xFF, 0x12);
const QColor kDialog(0x1A, 0x1A, 0x1A);
constexpr int kTilesWidth = 440;

// The #name selector styles this frame alone, so nested QFrames do not pick up its border; each
// card therefore needs its own name.
QFrame* card(const QString& name) {
    auto* box = new QFrame;
    box->setObjectName(name);
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 18px; }")
                           .arg(name, css(kCard), css(fw::colors::white12)));
    return box;
}

// A card with an icon and a heading over the rows the page fills in.
QFrame* headedCard(const QString& name, const char* icon, const QColor& iconColour, const char* title, QBoxLayout* rows) {
    QFrame* box = card(name);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(20, 14, 20, 14);
    column->setSpacing(10);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(fw::Icons::label(icon, 20, iconColour));
    heading->addWidget(textLabel(title, 13, QFont::Bold, fw::colors::white70, 1.5));
    heading->addStretch(1);
    column->addLayout(heading);
    // The caller keeps `rows` and fills it later; it sits under the heading, so clearing it leaves
    // the heading in place.
    column->addLayout(rows);
    return box;
}

// Empty when nothing is picked or the colour is not an option.
QString nameOf(std::optional<QRgb> colour) {
    if (!colour) return {};
    for (const ColorOption& o : ColorPredictionGameScreen::options())
        if (o.color == *colour) return o.name;
    return {};
}

// Grey when no option has that name.
QColor colourNamed(const QString& name) {
    for (const ColorOption& o : ColorPredictionGameScreen::options())
        if (o.name == name) return QColor::fromRgba(o.color);
    return fw::colors::grey;
}

// Always takes the item at index 0 until the layout is empty. Widgets are hidden at once but
// deleted later, so a widget whose own signal led here is not destroyed mid-call. Stretch items
// are deleted along with their layout item.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

}  // namespace

// Built afresh for each result. Both names are read from selectedColour_ and resultColour_, so
// those must be set first; an unset one gives empty text.
QFrame* ColorPredictionGameScreen::buildResultDialog(bool isWin, double amount) {
    const QString selectedName = nameOf(selectedColour_);
    const QString resultName = nameOf(resultColour_);

    auto* box = new QFrame;
    box->setObjectName("colorResultDialog");
    box->setFixedWidth(340);
    box->setStyleSheet(QStringLiteral("QFrame#colorResultDialog { background: %1; border: 1px solid %2; border-radius: 20px; }")
                           .arg(css(kDialog), css(fw::colors::white12)));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(12);
    auto* title = textLabel(isWin ? QStringLiteral("🎉 WINNER! 🎉") : QStringLiteral("Try Again!"), 24, QFont::Bold,
                            isWin ? fw::colors::amber : fw::colors::white);
    title->setObjectName("resultTitle");
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    // Only a win gets the line under the title; a loss gets the dot comparison further down
    // instead.
    if (isWin) {
        auto* line = textLabel("YOU WON", 16, QFont::DemiBold, fw::colors::white70, 2);
        line->setObjectName("resultYouWon");
        line->setAlignment(Qt::AlignCenter);
        column->addWidget(line);
    }
    auto* panel = new QFrame;
    panel->setObjectName("resultPanel");
    panel->setStyleSheet(QStringLiteral("QFrame#resultPanel { background: %1; border-radius: 14px; }")
                             .arg(css(isWin ? fw::colors::green : fw::colors::red)));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(16, 14, 16, 14);
    // A win shows the amount to two places; a loss names the drawn colour instead.
    auto* panelText = textLabel(isWin ? rupees(amount, 2) : QStringLiteral("Winning Color: ") + resultName, isWin ? 30 : 20, QFont::Bold,
                                fw::colors::white);
    panelText->setObjectName("resultBox");
    panelText->setAlignment(Qt::AlignCenter);
    panelLayout->addWidget(panelText);
    column->addWidget(panel);
    if (!isWin) {
        auto* versus = new QHBoxLayout;
        versus->setSpacing(12);
        versus->addStretch(1);
        // Grey when no colour was picked.
        versus->addWidget(new color::Dot(selectedColour_ ? QColor::fromRgba(*selectedColour_) : fw::colors::grey, 25));
        versus->addWidget(textLabel("VS", 14, QFont::Bold, fw::colors::white70));
        versus->addWidget(new color::Dot(resultColour_ ? QColor::fromRgba(*resultColour_) : fw::colors::grey, 25));
        versus->addStretch(1);
        column->addLayout(versus);
        auto* chose = textLabel(QStringLiteral("You chose ") + selectedName, 14, QFont::Normal, fw::colors::white70);
        chose->setObjectName("resultChoice");
        chose->setAlignment(Qt::AlignCenter);
        column->addWidget(chose);
    }
    // No signal is connected to this button within this method.
    auto* again = new QPushButton("PLAY AGAIN");
    again->setObjectName("playAgainButton");
    again->setCursor(Qt::PointingHandCursor);
    again->setFixedHeight(44);
    again->setFont(paint::font(15, QFont::Bold, 1.5));
    again->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px; }")
                             .arg(css(fw::colors::deepPurpleAccent)));
    column->addWidget(again);
    return box;
}

// ---- the view ----

QWidget* ColorPredictionGameScreen::buildTitleBar() {
    auto* bar = new QFrame;
    bar->setObjectName("colorTitleBar");
    bar->setFixedHeight(56);
    // The title bar is black at alpha 110, so the page background shows through it.
    bar->setStyleSheet(QStringLiteral("QFrame#colorTitleBar { background: rgba(0, 0, 0, 110); }"));
    auto* title = textLabel("COLOR PREDICTION", 20, QFont::Bold, fw::colors::white, 2);
    title->setObjectName("colorTitle");
    return titleBar(bar, title, roundBackButton(this));
}

QWidget* ColorPredictionGameScreen::buildLoading() {
    auto* text = textLabel("LOADING GAME...", 16, QFont::Bold, fw::colors::amber, 2);
    text->setObjectName("loadingText");
    return loadingView(
        "loadingView",
        new ProgressIndicator(
            {.diameter = 48, .stroke = 4, .colour = fw::colors::amber, .motion = progress::steady, .margin = 2, .translucent = false}),
        text, 16);
}

QWidget* ColorPredictionGameScreen::_buildWalletSection() {
    auto* box = card("walletSection");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(6);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addStretch(1);
    heading->addWidget(fw::Icons::label("account_balance_wallet", 22, fw::colors::amber));
    heading->addWidget(textLabel("WALLET BALANCE", 13, QFont::Bold, fw::colors::white70, 1.5));
    heading->addStretch(1);
    column->addLayout(heading);
    // Stays empty until refresh writes the balance.
    balanceLabel_ = textLabel(QString(), 30, QFont::Bold, fw::colors::white);
    balanceLabel_->setObjectName("walletBalance");
    balanceLabel_->setAlignment(Qt::AlignCenter);
    column->addWidget(balanceLabel_);
    return box;
}

QWidget* ColorPredictionGameScreen::_buildBetSection() {
    auto* box = card("betSection");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    column->addWidget(textLabel("SELECT BET AMOUNT", 13, QFont::Bold, fw::colors::white70, 1.5));
    auto* row = new QHBoxLayout;
    // A checked chip turns blue. refresh, not the click, keeps the checked state in step with
    // stake_.
    const StakeChips look{"stakeChip", 40,
                          QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 12px; }"
                                         "QPushButton:checked { background: %3; color: white; }")
                              .arg(css(fw::colors::grey800), css(fw::colors::white70), css(fw::colors::blue)),
                          true};
    // The double each chip reports is truncated back to an integer stake, e.g. 500.0 becomes 500.
    chips_ = addStakeChips(row, std::vector<double>(std::begin(kStakes), std::end(kStakes)), look, [this](double amount) {
        stake_ = static_cast<std::int64_t>(amount);
        refresh();
    });
    column->addLayout(row);

    auto* fieldBox = new QFrame;
    fieldBox->setObjectName("stakeBox");
    fieldBox->setStyleSheet(QStringLiteral("QFrame#stakeBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                .arg(css(fw::colors::white10), css(fw::colors::white24)));
    auto* fieldRow = new QHBoxLayout(fieldBox);
    fieldRow->setContentsMargins(14, 0, 14, 0);
    fieldRow->addWidget(textLabel("₹", 18, QFont::Bold, fw::colors::white70));
    stakeField_ = new QLineEdit;
    stakeField_->setObjectName("stakeField");
    stakeField_->setPlaceholderText("Enter bet amount");
    stakeField_->setAlignment(Qt::AlignCenter);
    stakeField_->setInputMethodHints(Qt::ImhDigitsOnly);
    // Allows only digits, or nothing at all, so onStakeEdited gets either an empty string or a run
    // of digits, with no sign or decimal point.
    stakeField_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), stakeField_));
    stakeField_->setFont(paint::font(18, QFont::DemiBold));
    stakeField_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: white; padding: 10px 0; }"));
    // QLineEdit emits textChanged for programmatic setText as well as for typing.
    connect(stakeField_, &QLineEdit::textChanged, this, [this](const QString& text) { onStakeEdited(text); });
    fieldRow->addWidget(stakeField_, 1);
    column->addWidget(fieldBox);
    return box;
}

QWidget* ColorPredictionGameScreen::_buildGameSection() {
    auto* box = card("gameSection");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(20, 18, 20, 20);
    column->setSpacing(18);
    countdownRing_ = new CountdownRing;
    column->addWidget(countdownRing_, 0, Qt::AlignHCenter);
    auto* tiles = new QWidget;
    // Caps the 2×2 grid so the tiles, whose height follows their width, do not grow too tall in
    // wide windows.
    tiles->setMaximumWidth(kTilesWidth);
    auto* grid = new QGridLayout(tiles);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(14);
    int i = 0;
    for (const ColorOption& option : options()) {
        auto* tile = new ColorTile(option);
        // The colour is captured by value. A click only records the pick and refreshes; nothing
        // starts here.
        connect(tile, &QPushButton::clicked, this, [this, colour = option.color] {
            selectedColour_ = colour;
            refresh();
        });
        // Fills row by row: i = 0 goes to (0,0), 1 to (0,1), 2 to (1,0) and 3 to (1,1).
        grid->addWidget(tile, i / 2, i % 2);
        tiles_.append(tile);
        ++i;
    }
    auto* tileRow = new QHBoxLayout;
    tileRow->addStretch(1);
    // A stretch of 100 against 1 on each side gives nearly all spare width to the tiles, up to
    // kTilesWidth; past that, the two stretches centre them.
    tileRow->addWidget(tiles, 100);
    tileRow->addStretch(1);
    column->addLayout(tileRow);
    startButton_ = new QPushButton;
    startButton_->setObjectName("startButton");
    startButton_->setFixedHeight(60);
    startButton_->setCursor(Qt::PointingHandCursor);
    startButton_->setFont(paint::font(18, QFont::Bold, 2));
    startButton_->setStyleSheet(
        QStringLiteral("QPushButton { color: white; border: none; border-radius: 16px;"
                       "  background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 0, stop: 0 %1, stop: 1 %2); }"
                       "QPushButton:disabled { background: %3; color: %4; }")
            .arg(css(fw::colors::deepPurpleAccent), css(fw::colors::pinkAccent), css(fw::colors::grey700), css(fw::colors::white60)));
    // Once a round is in progress, refresh disables this button, which blocks a second start.
    connect(startButton_, &QPushButton::clicked, this, [this] { _startTimer(); });
    column->addWidget(startButton_);
    return box;
}

QWidget* ColorPredictionGameScreen::_buildRecentGamesSection() {
    recentRow_ = new QHBoxLayout;
    recentRow_->setSpacing(10);
    // Keeps the card so it can be shown or hidden, and the row so it can be refilled.
    recentSection_ = headedCard("recentLossesSection", "warning", fw::colors::orange, "RECENT LOSSES", recentRow_);
    return recentSection_;
}

QWidget* ColorPredictionGameScreen::_buildHistorySection() {
    historyRows_ = new QVBoxLayout;
    historyRows_->setSpacing(8);
    historySection_ = headedCard("historySection", "history", fw::colors::lightBlueAccent, "GAME HISTORY", historyRows_);
    return historySection_;
}

QWidget* ColorPredictionGameScreen::_buildConfetti() {
    // A child of the page that is in no layout, so it can lie over every section. Its geometry is
    // set here from the page's rect at build time.
    confetti_ = new ColorConfettiLayer(this);
    confetti_->setGeometry(rect());
    return confetti_;
}

void ColorPredictionGameScreen::fillRecentLosses() {
    // Compares against the list last shown, so an unchanged list skips the rebuild that each
    // refresh would ask for. The first call always builds, because shownLosses_ starts empty.
    if (shownLosses_ == recentLosses_) return;
    shownLosses_ = recentLosses_;
    clearLayout(recentRow_);
    for (const QString& name : recentLosses_) {
        auto* item = new QFrame;
        item->setObjectName("recentLoss");
        item->setStyleSheet(QStringLiteral("QFrame#recentLoss { background: %1; border-radius: 10px; }").arg(css(fw::colors::white10)));
        auto* column = new QVBoxLayout(item);
        column->setContentsMargins(10, 8, 10, 8);
        column->setSpacing(4);
        column->addWidget(new color::Dot(colourNamed(name), 25), 0, Qt::AlignHCenter);
        auto* label = textLabel(name, 11, QFont::DemiBold, fw::colors::white70);
        label->setObjectName("recentLossName");
        column->addWidget(label, 0, Qt::AlignHCenter);
        recentRow_->addWidget(item);
    }
    // The trailing stretch packs the items to the left; the next clearLayout removes it.
    recentRow_->addStretch(1);
}

void ColorPredictionGameScreen::fillHistory() {
    // history_ keeps the newest entry last. With 7 entries, `newest` holds entries 2 to 6 and the
    // rows show 6, 5, 4, 3, 2.
    const std::size_t shown = std::min<std::size_t>(5, history_.size());
    std::vector<GameHistory> newest(history_.end() - static_cast<std::ptrdiff_t>(shown), history_.end());
    // Only the newest five are compared, so changes to older entries alone do not rebuild the
    // rows.
    if (shownHistory_ == newest) return;
    shownHistory_ = std::move(newest);
    clearLayout(historyRows_);
    for (std::size_t k = 0; k < shown; ++k) {
        // k = 0 is the last, newest entry.
        const GameHistory& h = history_[history_.size() - 1 - k];
        auto* row = new QFrame;
        row->setObjectName("historyEntry");
        row->setStyleSheet(QStringLiteral("QFrame#historyEntry { background: %1; border-radius: 12px; }").arg(css(fw::colors::white10)));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(12, 8, 12, 8);
        line->setSpacing(12);
        auto* badge = new QFrame;
        badge->setObjectName("historyBadge");
        badge->setFixedSize(36, 36);
        badge->setStyleSheet(QStringLiteral("QFrame#historyBadge { background: %1; border-radius: 18px; }")
                                 .arg(css(h.isWin ? fw::colors::green : fw::colors::red)));
        auto* badgeLayout = tightLayout<QVBoxLayout>(-1, badge);
        badgeLayout->addWidget(fw::Icons::label(h.isWin ? "emoji_events" : "close", 20, fw::colors::white), 0, Qt::AlignCenter);
        line->addWidget(badge);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        // A win shows resultAmount, which is the gross payout; a loss shows the stake.
        auto* amount = textLabel(h.isWin ? QStringLiteral("Won ₹") + fw::Format::shortest(h.resultAmount)
                                         : QStringLiteral("Lost ₹") + fw::Format::shortest(h.betAmount),
                                 15, QFont::Bold, fw::colors::white);
        amount->setObjectName("historyAmount");
        texts->addWidget(amount);
        auto* rate =
            textLabel(QStringLiteral("Win Rate: ") + fw::Format::fixed(h.winRate, 1) + "%", 12, QFont::Normal, fw::colors::white60);
        rate->setObjectName("historyWinRate");
        texts->addWidget(rate);
        line->addLayout(texts, 1);
        historyRows_->addWidget(row);
    }
}

// Must run only after every builder has run: each widget pointer is used here without a null
// check. body_ shows page 0 while loading and page 1 otherwise.
void ColorPredictionGameScreen::refresh() {
    body_->setCurrentIndex(loading_ ? 0 : 1);
    balanceLabel_->setText(rupees(balance_, 2));
    // A chip is checked only when its amount equals stake_, so a typed stake such as 150 leaves
    // every chip unchecked.
    for (int i = 0; i < chips_.size(); ++i) chips_[i]->setChecked(kStakes[i] == stake_);
    countdownRing_->setValue(countdown_);
    for (ColorTile* tile : tiles_) tile->setSelected(selectedColour_ && *selectedColour_ == tile->colour());
    // Stays disabled for the whole round, so a second countdown cannot start.
    startButton_->setEnabled(!roundInProgress_);
    startButton_->setText(roundInProgress_ ? "GAME IN PROGRESS..." : "START GAME");
    // Empty lists hide their cards; the fill calls still run so the shown copies stay current.
    recentSection_->setVisible(!recentLosses_.isEmpty());
    fillRecentLosses();
    historySection_->setVisible(!history_.empty());
    fillHistory();
    // Each refresh with confetti on picks a new seed, so the scatter changes per refresh, not per
    // repaint. raise keeps the layer above widgets built after it.
    if (confettiOn_) {
        confetti_->reseed();
        confetti_->raise();
    }
    confetti_->setVisible(confettiOn_);
}

}  // namespace app

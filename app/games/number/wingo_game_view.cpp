// What the number game shows: the loading view, the top bar, the game view (statistics,
// round lengths and the countdown, stakes, the visit's results, the number board), the
// how-to-play panel and the two dialogs. The widgets are made once; refresh() brings
// them up to date with the state.

#include "games/number/wingo_game.h"

#include <QBoxLayout>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QToolButton>

#include <chrono>

#include "animation_controller.h"
#include "colors.h"
#include "curve.h"
#include "format.h"
#include "games/number/wingo_widgets.h"
#include "icons.h"
#include "theme.h"
#include "tween.h"
#include "widgets/css.h"
#include "widgets/loading_view.h"
#include "widgets/money_text.h"
#include "widgets/page_controls.h"
#include "widgets/page_scaffold.h"
#include "widgets/paint_helpers.h"
#include "widgets/plain_label.h"
#include "widgets/progress_indicator.h"
#include "widgets/tight_layout.h"

namespace app {
namespace {

using wingo::CellGrid;
using wingo::Chip;
using wingo::NumberCell;
using wingo::Panel;
using wingo::ResultFrame;
using wingo::StepDisc;

const QColor kLightYellow = QColor::fromRgba(0xFFFFF176);
// The recent results stack and the scroll strip inside it both take this height, so the strip
// fills the stack's page exactly.
constexpr int kRecentStripHeight = 80;
const QColor kGreen = QColor::fromRgba(0xFF81C784);
const QColor kOrange = QColor::fromRgba(0xFFFFB74D);
const QColor kBlue = QColor::fromRgba(0xFF2196F3);
const QColor kRed = QColor::fromRgba(0xFFF44336);
const QColor kGrey700 = QColor::fromRgba(0xFF616161);

// The colour goes into the palette's WindowText role, so refresh() can recolour the same label on
// every call (win rate, streak) without building a style sheet.
void setTextColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// Builds a plainLabel with a font from paint::font (pixel size, weight, letter spacing) and a text
// colour. Spacing defaults to 0, and only headings such as the title pass a value.
QLabel* textLabel(const QString& text, int pixelSize, int weight, const QColor& colour, double spacing = 0.0) {
    auto* label = plainLabel(text);
    label->setFont(paint::font(pixelSize, weight, spacing));
    setTextColour(label, colour);
    return label;
}

// The effect is parented to the widget, and setGraphicsEffect hands ownership to it and replaces
// any effect it had before.
void dropShadow(QWidget* widget, const QColor& colour, double blur, QPointF offset) {
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setColor(colour);
    shadow->setBlurRadius(blur);
    shadow->setOffset(offset);
    widget->setGraphicsEffect(shadow);
}

// Wraps content in a frameless scroll area of fixed height that scrolls only sideways. Because the
// widget is resizable, content narrower than the viewport is stretched to its width, so the
// stretch each caller adds last keeps the items packed to the left.
QScrollArea* horizontalStrip(QWidget* content, int height) {
    auto* scroll = new QScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFixedHeight(height);
    // A 4 px translucent handle with zero-width arrow buttons and no page fill, so the bar takes
    // almost no room under the chips.
    scroll->horizontalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:horizontal { height: 4px; background: transparent; border: none; }"
                       "QScrollBar::handle:horizontal { background: rgba(255, 255, 255, 70); border-radius: 2px; min-width: 24px; }"
                       "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; border: none; background: none; }"
                       "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }"));
    // Background filling is turned off on the scroll area, its viewport and the content, so the
    // page's own background shows behind the strip.
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

}  // namespace

// ---- the view's state ----

void WinGoScreen::refresh() {
    // Face 0 shows while loading and face 1 afterwards. The help flag selects the body's second
    // page in place of the game view.
    faces_->setCurrentIndex(_isLoading ? 0 : 1);
    body_->setCurrentIndex(_showHowToPlay ? 1 : 0);
    // The same button both opens and closes the panel, so its icon and tooltip follow the flag.
    helpButton_->setIcon(fw::Icons::icon(_showHowToPlay ? "close" : "help_outline", 24, fw::colors::white));
    helpButton_->setToolTip(_showHowToPlay ? "Close" : "How to play");

    balanceValue_->setText(wingo::rupees(_balance));
    winRateValue_->setText(wingo::winRateText(_gameCount, _winCount));
    // Text, and the choice between green and white, come from the same counts. This keeps the
    // label and its colour in step after every round.
    setTextColour(winRateValue_, wingo::winRateIsGood(_gameCount, _winCount) ? kGreen : fw::colors::white);
    streakValue_->setText(QString::number(_currentStreak));
    // A streak of 2 or more turns green: a streak of 1 stays white and a streak of 2 goes green.
    setTextColour(streakValue_, _currentStreak >= 2 ? kGreen : fw::colors::white);
    bestValue_->setText(QString::number(_bestStreak));

    // Round length and stake can change only while no countdown runs and no round is active. A
    // stake therefore cannot move between the tap on a number and the result.
    const bool choosing = !_isPlaying && !roundActive_;
    // timerChips_ was filled in _timerOptions order in buildTimerRow, so index i names the same
    // option in both vectors. The font is set after setChecked so that isChecked already reflects
    // the new choice.
    for (std::size_t i = 0; i < timerChips_.size(); ++i) {
        timerChips_[i]->setChecked(_timerOptions[i].first == _selectedTimer);
        timerChips_[i]->setEnabled(choosing);
        timerChips_[i]->setFont(paint::font(15, timerChips_[i]->isChecked() ? QFont::Bold : QFont::Normal));
    }
    // stakeChips_ follows _betOptions order. The comparison is exact, so a custom amount equal to
    // a preset, for example 200, checks the 200 chip.
    for (std::size_t i = 0; i < stakeChips_.size(); ++i) {
        stakeChips_[i]->setChecked(_betOptions[i] == _betAmount);
        stakeChips_[i]->setEnabled(choosing);
    }
    // The custom chip is checked only when the stake matches no preset. Its text can change
    // length, so it is resized to its new size hint.
    customChip_->setText(wingo::customChipText(_betAmount, _betOptions));
    customChip_->setChecked(!wingo::isPreset(_betAmount, _betOptions));
    customChip_->setEnabled(choosing);
    customChip_->setFixedSize(customChip_->sizeHint());

    currentBetValue_->setText(wingo::rupees(_betAmount));
    // These two run last, after the flags they read have been shown in the chips above.
    refreshTimerBox();
    refreshCells();
}

void WinGoScreen::refreshTimerBox() {
    // The countdown box is visible only while a round counts down. The ring fills with 1 minus the
    // controller's value.
    timerBox_->setVisible(_isPlaying);
    timeLeftValue_->setText(QString::number(_timeLeft));
    // The ring turns red for the last three seconds: 4 left shows blue and 3 left shows red.
    timerRing_->set(1.0 - _animationController->value(), _timeLeft > 3 ? kBlue : kRed);
}

void WinGoScreen::refreshCells() {
    // Cells accept taps only when data is loaded, no countdown or round is under way, and the
    // balance covers the stake. With a balance of 40 and a stake of 50, every cell is disabled.
    const bool enabled = !_isLoading && !_isPlaying && !roundActive_ && _balance >= _betAmount;
    // One static tween is shared by all calls. It maps the pulse controller's progress to a scale
    // between 1.0 and 1.2 along an ease-in-out curve.
    static const fw::Tween<double> pulse(1.0, 1.2, fw::Curve::easeInOut());
    for (NumberCell* cell : cells_) {
        // Comparing an empty optional with a number gives false, so before a pick or a draw no
        // cell is Selected or Generated. Both marks the winning case, where the pick and the draw
        // are the same cell.
        const bool selected = _selectedNumber == cell->number();
        const bool drawn = _generatedNumber == cell->number();
        cell->setRole(selected && drawn ? NumberCell::Role::Both
                      : selected        ? NumberCell::Role::Selected
                      : drawn           ? NumberCell::Role::Generated
                                        : NumberCell::Role::None);
        // Only the picked cell pulses, and every other cell is held at scale 1.0.
        cell->setScale(selected ? pulse.evaluate(*_pulseController) : 1.0);
        cell->setEnabled(enabled);
    }
}

void WinGoScreen::refreshRecentResults() {
    // Empties the layout completely, deleting each card widget and its layout item. The stretch
    // added last time has no widget, and deleting a null pointer does nothing.
    while (QLayoutItem* item = recentLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Cards are rebuilt in the order of _recentResults and named recentCard0, recentCard1 and so
    // on.
    for (std::size_t i = 0; i < _recentResults.size(); ++i) {
        const wingo::RecentResult& r = _recentResults[i];
        // A win shows the winnings. A loss passes the stake negated to rupees, so a lost 50 stake
        // is shown from -50.
        const QString amount = r.isWin() ? wingo::rupees(r.winnings) : rupees(-r.betAmount, 0);
        auto* card = new wingo::ResultCard(r.selectedNumber, r.generatedNumber, r.isWin(), amount);
        card->setObjectName(QStringLiteral("recentCard%1").arg(i));
        recentLayout_->addWidget(card);
    }
    // The trailing stretch keeps the cards to the left. Page 0 holds the empty-history note and
    // page 1 the strip of cards.
    recentLayout_->addStretch(1);
    recentStack_->setCurrentIndex(_recentResults.empty() ? 0 : 1);
}

// ---- building the view ----

QWidget* WinGoScreen::_buildLoadingView() {
    // An 80 px ring with a 6 px stroke that completes one lap every 1200 ms.
    auto* indicator = new ProgressIndicator({.diameter = 80,
                                             .stroke = 6,
                                             .colour = fw::colors::white,
                                             .motion = progress::steadyLap,
                                             .margin = 3,
                                             .translucent = false,
                                             .lap = std::chrono::milliseconds(1200)});
    return loadingView("winGoLoading", indicator, textLabel("Loading WinGo...", 20, QFont::Bold, fw::colors::white), 24);
}

QWidget* WinGoScreen::_buildTopBar() {
    // The title gets letter spacing 1.5 and a soft shadow offset 2 px right and down.
    QLabel* title = textLabel("WinGo", 26, QFont::Bold, fw::colors::white, 1.5);
    title->setObjectName("winGoTitle");
    dropShadow(title, fw::Theme::withOpacity(fw::colors::black, 0.6), 8, QPointF(2, 2));

    // The back and help buttons share one look, which differs from the default only in its hover
    // colour.
    const RoundButtonLook look{.hover = QColor(255, 255, 255, 30)};
    QToolButton* back = roundBackButton(this, look);
    helpButton_ = roundIconButton("helpButton", "help_outline", "How to play", look);
    // Toggling the flag and calling refresh() swaps the body page and also the button's icon and
    // tooltip.
    connect(helpButton_, &QToolButton::clicked, this, [this] {
        _showHowToPlay = !_showHowToPlay;
        refresh();
    });
    // The bar is kept in topBar_, and the help button is kept in helpButton_ for refresh().
    topBar_ = titleBar(new QWidget, title, back, helpButton_);
    return topBar_;
}

// The builders called here fill the member pointers that refresh() dereferences (chips, labels,
// cells, timer box). They must therefore run before the first refresh().
QWidget* WinGoScreen::buildGameView() {
    auto* view = new QWidget;
    view->setObjectName("winGoGame");
    // The row is a QBoxLayout with an explicit direction, kept in columns_. The left column and
    // the number board share the width 5 to 6.
    columns_ = new QBoxLayout(QBoxLayout::LeftToRight, view);
    columns_->setContentsMargins(20, 8, 20, 16);
    columns_->setSpacing(24);

    auto* left = new QVBoxLayout;
    left->setSpacing(14);
    left->addWidget(buildStatisticsBar());
    left->addWidget(buildTimerRow());
    left->addWidget(buildStakeChips());
    left->addWidget(buildRecentResults());
    left->addStretch(1);
    columns_->addLayout(left, 5);
    columns_->addWidget(buildNumberBoard(), 6);
    return view;
}

// The balance panel and the statistics panel share the row's width 3 to 4.
QWidget* WinGoScreen::buildStatisticsBar() {
    auto* bar = new QWidget;
    auto* row = tightLayout<QHBoxLayout>(10, bar);

    auto* balance = new Panel(fw::Theme::withOpacity(fw::colors::white, 0.15), 15);
    auto* balanceRow = new QHBoxLayout(balance);
    balanceRow->setContentsMargins(14, 10, 14, 10);
    balanceRow->setSpacing(10);
    balanceRow->addWidget(fw::Icons::label("account_balance_wallet", 28, kLightYellow));
    auto* balanceColumn = new QVBoxLayout;
    balanceColumn->setSpacing(2);
    balanceColumn->addWidget(textLabel("Balance", 12, QFont::Normal, fw::colors::white70));
    balanceValue_ = textLabel(wingo::rupees(_balance), 22, QFont::Bold, kLightYellow);
    balanceValue_->setObjectName("balanceValue");
    balanceColumn->addWidget(balanceValue_);
    balanceRow->addLayout(balanceColumn, 1);
    row->addWidget(balance, 3);

    auto* stats = new Panel(fw::Theme::withOpacity(fw::colors::white, 0.15), 15);
    auto* statsRow = new QHBoxLayout(stats);
    statsRow->setContentsMargins(10, 10, 10, 10);
    // Each call adds a caption-and-value column to statsRow. It stores the value label through the
    // pointer reference, so winRateValue_, streakValue_ and bestValue_ are set here and start at
    // "0" until refresh().
    auto pill = [&](const QString& caption, QLabel*& value, const char* name, const QColor& colour) {
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(textLabel(caption, 12, QFont::Normal, fw::colors::white70), 0, Qt::AlignHCenter);
        value = textLabel("0", 18, QFont::Bold, colour);
        value->setObjectName(name);
        column->addWidget(value, 0, Qt::AlignHCenter);
        statsRow->addLayout(column, 1);
    };
    pill("Win Rate", winRateValue_, "winRateValue", fw::colors::white);
    pill("Streak", streakValue_, "streakValue", fw::colors::white);
    pill("Best", bestValue_, "bestValue", kOrange);
    row->addWidget(stats, 4);
    return bar;
}

QWidget* WinGoScreen::buildTimerRow() {
    auto* rowWidget = new QWidget;
    // The row is 64 px high, and the chip strip inside it is 56 px.
    rowWidget->setFixedHeight(64);
    auto* row = tightLayout<QHBoxLayout>(10, rowWidget);

    auto* chips = new QWidget;
    auto* chipRow = tightLayout<QHBoxLayout>(8, chips);
    for (const auto& [label, seconds] : _timerOptions) {
        auto* chip = new Chip(Chip::Kind::RoundLength, label);
        chip->setObjectName("timer" + label);
        // The init-capture copies each label, so every chip passes its own option to
        // chooseTimer().
        connect(chip, &Chip::clicked, this, [this, label = label] { chooseTimer(label); });
        chipRow->addWidget(chip);
        // Pushed in _timerOptions order, which refresh() relies on when it pairs chips and options
        // by index.
        timerChips_.push_back(chip);
    }
    chipRow->addStretch(1);
    row->addWidget(horizontalStrip(chips, 56), 1, Qt::AlignVCenter);

    // refreshTimerBox() shows this panel only while playing.
    timerBox_ = new Panel(fw::Theme::withOpacity(fw::colors::white, 0.15), 15);
    timerBox_->setObjectName("timerBox");
    auto* box = new QHBoxLayout(timerBox_);
    box->setContentsMargins(12, 6, 12, 6);
    box->setSpacing(8);
    box->addWidget(fw::Icons::label("timer", 22, fw::colors::white));
    auto* caption = new QVBoxLayout;
    caption->setSpacing(0);
    caption->addWidget(textLabel("Time Remaining", 12, QFont::Normal, fw::colors::white70));
    // The starting text matches the default _timeLeft of 10, until the first refresh.
    timeLeftValue_ = textLabel("10", 24, QFont::Bold, fw::colors::white);
    timeLeftValue_->setObjectName("timeLeftValue");
    caption->addWidget(timeLeftValue_);
    box->addLayout(caption, 1);
    timerRing_ = new wingo::TimerRing;
    timerRing_->setObjectName("timerRing");
    box->addWidget(timerRing_);
    row->addWidget(timerBox_, 1);
    return rowWidget;
}

// One chip per preset stake, in _betOptions order, named from the amount without decimals: 1000
// gives "bet1000".
QWidget* WinGoScreen::buildStakeChips() {
    auto* chips = new QWidget;
    auto* row = tightLayout<QHBoxLayout>(8, chips);
    for (const double option : _betOptions) {
        auto* chip = new Chip(Chip::Kind::Stake, wingo::rupees(option));
        chip->setObjectName(QStringLiteral("bet%1").arg(fw::Format::fixed(option, 0)));
        connect(chip, &Chip::clicked, this, [this, option] { chooseBet(option); });
        row->addWidget(chip);
        stakeChips_.push_back(chip);
    }
    customChip_ = new Chip(Chip::Kind::Custom, "Custom");
    customChip_->setObjectName("betCustom");
    // The custom chip only opens the dialog, and the returned task is not kept here.
    connect(customChip_, &Chip::clicked, this, [this] { _showCustomAmountDialog(); });
    row->addWidget(customChip_);
    row->addStretch(1);
    return horizontalStrip(chips, 60);
}

// Page 0 holds an italic note for an empty history, and page 1 holds the scrolling row that
// refreshRecentResults() rebuilds.
QWidget* WinGoScreen::buildRecentResults() {
    recentStack_ = new QStackedWidget;
    recentStack_->setObjectName("recentResults");
    recentStack_->setFixedHeight(kRecentStripHeight);
    QLabel* empty = textLabel("No game history yet. Play to see results!", 14, QFont::Normal, fw::colors::white70);
    QFont italic = empty->font();
    italic.setItalic(true);
    empty->setFont(italic);
    empty->setAlignment(Qt::AlignCenter);
    empty->setObjectName("recentEmpty");
    recentStack_->addWidget(empty);

    recentRow_ = new QWidget;
    // recentLayout_ is kept so the cards can be replaced in place, without rebuilding the strip.
    recentLayout_ = new QHBoxLayout(recentRow_);
    recentLayout_->setContentsMargins(0, 0, 0, 0);
    recentLayout_->setSpacing(8);
    recentStack_->addWidget(horizontalStrip(recentRow_, kRecentStripHeight));
    recentStack_->setCurrentIndex(0);
    return recentStack_;
}

QWidget* WinGoScreen::buildNumberBoard() {
    auto* board = new QWidget;
    auto* column = tightLayout<QVBoxLayout>(12, board);
    QLabel* heading = textLabel("SELECT A NUMBER", 18, QFont::Bold, fw::colors::white, 1);
    column->addWidget(heading, 0, Qt::AlignHCenter);

    // Cells follow _numbers order and are named number0 to number9. Each tap starts _selectNumber
    // for its own number.
    for (const int number : _numbers) {
        auto* cell = new NumberCell(number);
        cell->setObjectName(QStringLiteral("number%1").arg(number));
        connect(cell, &NumberCell::clicked, this, [this, number] { _selectNumber(number); });
        cells_.push_back(cell);
    }
    // cells_ keeps the cells so refreshCells() can update their role, scale and enabled state
    // after the grid takes them.
    column->addWidget(new CellGrid(cells_), 1);

    auto* info = new Panel(fw::Theme::withOpacity(fw::colors::white, 0.15), 15);
    auto* row = new QHBoxLayout(info);
    row->setContentsMargins(18, 10, 18, 10);
    auto* multiplier = new QVBoxLayout;
    multiplier->setSpacing(2);
    multiplier->addWidget(textLabel("Multiplier", 12, QFont::Normal, fw::colors::white70));
    auto* multiplierRow = new QHBoxLayout;
    multiplierRow->setSpacing(6);
    // The multiplier is shown from _multiplier, so the board and the how-to-play text give the
    // same figure.
    QLabel* multiplierValue = textLabel(fw::Format::shortest(_multiplier) + "x", 22, QFont::Bold, kOrange);
    multiplierValue->setObjectName("multiplierValue");
    multiplierRow->addWidget(multiplierValue);
    multiplierRow->addWidget(fw::Icons::label("star", 22, kOrange));
    multiplierRow->addStretch(1);
    multiplier->addLayout(multiplierRow);
    row->addLayout(multiplier, 1);
    auto* bet = new QVBoxLayout;
    bet->setSpacing(2);
    bet->addWidget(textLabel("Current Bet", 12, QFont::Normal, fw::colors::white70), 0, Qt::AlignRight);
    // Starts from the default stake, and refresh() rewrites it after each stake change.
    currentBetValue_ = textLabel(wingo::rupees(_betAmount), 22, QFont::Bold, fw::colors::white);
    currentBetValue_->setObjectName("currentBetValue");
    bet->addWidget(currentBetValue_, 0, Qt::AlignRight);
    row->addLayout(bet);
    column->addWidget(info);
    return board;
}

// The card is capped at 760 px wide and set inside a margined holder within a vertical scroll
// area, so long text scrolls rather than being clipped.
QWidget* WinGoScreen::buildHowToPlay() {
    auto* card = new Panel(fw::Theme::withOpacity(fw::colors::white, 0.9), 20);
    card->setObjectName("howToPlayPanel");
    card->setMaximumWidth(760);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(28, 20, 28, 20);
    column->setSpacing(12);
    column->addWidget(textLabel("How to Play WinGo", 24, QFont::Bold, fw::colors::deepPurple));

    // One formatted multiplier feeds both the fourth step and the info line, so they cannot
    // disagree.
    const QString multiplier = fw::Format::shortest(_multiplier);
    const std::pair<QString, QString> steps[] = {
        {"Choose your bet amount", "Select from available bet options."},
        {"Select a number (0-9)", "Pick the number you think will be generated."},
        {"Wait for the timer", "The system will generate a random number when timer ends."},
        {"Check your result", "If your number matches the generated number, you win " + multiplier + "x your bet!"},
    };
    // Steps are numbered from 1, which numbers both the discs and the object names howToStep1 to
    // howToStep4.
    int index = 1;
    for (const auto& [title, description] : steps) {
        auto* row = new QHBoxLayout;
        row->setSpacing(14);
        row->addWidget(new StepDisc(QString::number(index)), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(textLabel(title, 18, QFont::Bold, fw::colors::black87));
        QLabel* text = textLabel(description, 16, QFont::Normal, kGrey700);
        text->setWordWrap(true);
        text->setObjectName(QStringLiteral("howToStep%1").arg(index));
        texts->addWidget(text);
        row->addLayout(texts, 1);
        column->addLayout(row);
        ++index;
    }

    auto* info = new Panel(QColor::fromRgba(0xFFE1BEE7), 12);
    auto* infoColumn = new QVBoxLayout(info);
    infoColumn->setContentsMargins(16, 12, 16, 12);
    infoColumn->setSpacing(4);
    infoColumn->addWidget(textLabel("Game Info:", 18, QFont::Bold, fw::colors::deepPurple));
    QLabel* multiplierLine = textLabel("• Winning multiplier: " + multiplier + "x", 16, QFont::Normal, fw::colors::black87);
    multiplierLine->setObjectName("howToMultiplier");
    infoColumn->addWidget(multiplierLine);
    infoColumn->addWidget(textLabel("• Each round costs your selected bet amount", 16, QFont::Normal, fw::colors::black87));
    infoColumn->addWidget(textLabel("• Your odds of winning are 1 in 10", 16, QFont::Normal, fw::colors::black87));
    column->addWidget(info);
    column->addStretch(1);

    auto* back = new QPushButton("BACK TO GAME");
    back->setObjectName("backToGameButton");
    back->setCursor(Qt::PointingHandCursor);
    back->setFont(paint::font(16, QFont::Bold));
    back->setMinimumHeight(44);
    back->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 22px; padding: 0 32px; }"
                                       "QPushButton:pressed { background: %2; }")
                            .arg(css(fw::colors::deepPurple), css(fw::colors::deepPurple700)));
    // Always returns to the game view, whatever state the help button's toggle last left.
    connect(back, &QPushButton::clicked, this, [this] {
        _showHowToPlay = false;
        refresh();
    });
    column->addWidget(back, 0, Qt::AlignHCenter);

    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(20, 4, 20, 8);
    centre->addWidget(card);
    auto* scroll = new QScrollArea;
    scroll->setWidget(holder);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: 4px; background: transparent; border: none; }"
                       "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 70); border-radius: 2px; min-height: 24px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; background: none; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    holder->setAutoFillBackground(false);
    return scroll;
}

QWidget* WinGoScreen::buildResultDialog(const QString& title, double winnings) {
    // Only positive winnings count as a win, so winnings of 0 build the loss version of the
    // dialog.
    const bool win = winnings > 0;
    auto* frame = new ResultFrame(win);
    frame->setObjectName("resultDialog");
    frame->setFixedWidth(400);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(40, 36, 40, 36);
    column->setSpacing(14);

    QLabel* heading = textLabel(title, 28, QFont::Bold, fw::colors::white, 1.5);
    heading->setObjectName("resultTitle");
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);

    if (win) {
        auto* animation = new wingo::LottieView("assets/animations/winner.json");
        animation->setObjectName("winAnimation");
        animation->setFixedHeight(120);
        column->addWidget(animation);
    } else {
        QLabel* face = fw::Icons::label("sentiment_neutral", 80, fw::colors::white70);
        face->setObjectName("lossFace");
        column->addWidget(face, 0, Qt::AlignHCenter);
    }

    auto* numbers = new Panel(fw::colors::black26, 14);
    auto* grid = new QGridLayout(numbers);
    grid->setContentsMargins(18, 8, 18, 8);
    grid->addWidget(textLabel("Your Number:", 18, QFont::Medium, fw::colors::white), 0, 0);
    // An empty optional shows as 0 in the badge.
    auto* yours = new wingo::NumberBadge(_selectedNumber.value_or(0), QColor::fromRgba(0xFF1976D2),
                                         fw::Theme::withOpacity(QColor::fromRgba(0xFF0D47A1), 0.8));
    yours->setObjectName("resultYourNumber");
    grid->addWidget(yours, 0, 1, Qt::AlignRight);
    grid->addWidget(textLabel("Result:", 18, QFont::Medium, fw::colors::white), 1, 0);
    // The drawn badge is filled with one colour for a win and another for a loss. Its border is
    // the same colour at half opacity.
    const QColor drawnFill = QColor::fromRgba(win ? 0xFF43A047 : 0xFFE53935);
    auto* drawn = new wingo::NumberBadge(_generatedNumber.value_or(0), drawnFill, fw::Theme::withOpacity(drawnFill, 0.5));
    drawn->setObjectName("resultDrawnNumber");
    grid->addWidget(drawn, 1, 1, Qt::AlignRight);
    column->addWidget(numbers);

    // A win shows the winnings, such as 450 for a 50 stake at 9.0. A loss shows roundStake_, the
    // stake of the round that just ended, not the stake chosen since.
    const QString amount = rupees(win ? winnings : roundStake_, 2);
    QLabel* amountLabel = textLabel(amount, 32, QFont::Bold, win ? QColor::fromRgba(0xFFFFEB3B) : fw::colors::white70);
    amountLabel->setObjectName("resultAmount");
    amountLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(amountLabel);
    QLabel* outcome = textLabel(win ? "WIN!" : "LOST", 16, QFont::Bold, win ? QColor::fromRgba(0xFFFFF59D) : fw::colors::white70);
    outcome->setObjectName("resultOutcome");
    outcome->setAlignment(Qt::AlignCenter);
    column->addWidget(outcome);

    auto* again = new QPushButton("PLAY AGAIN");
    again->setObjectName("playAgainButton");
    again->setCursor(Qt::PointingHandCursor);
    again->setFont(paint::font(18, QFont::Bold, 1));
    again->setMinimumHeight(50);
    again->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: none; border-radius: 25px; padding: 0 40px; }"
                                        "QPushButton:pressed { background: %2; }")
                             .arg(css(fw::colors::black87), css(QColor(0xEE, 0xEE, 0xEE))));
    // The play-again button gets a shadow offset 4 px downward, apart from the shadow on the
    // title.
    dropShadow(again, fw::Theme::withOpacity(fw::colors::black, 0.4), 12, QPointF(0, 4));
    column->addWidget(again, 0, Qt::AlignHCenter);
    return frame;
}

// The line edit is returned through field, so the caller can read the typed amount from it after
// building the dialog.
QWidget* WinGoScreen::buildCustomAmountDialog(QLineEdit*& field) {
    auto* box = new QFrame;
    box->setObjectName("customAmountDialog");
    box->setFixedWidth(380);
    box->setStyleSheet(QStringLiteral(
        "QFrame#customAmountDialog { background: #212121; border-radius: 16px; }"
        "QLineEdit { background: transparent; color: white; border: 1px solid #616161; border-radius: 8px;"
        " padding: 10px 10px 10px 30px; font-size: 16px; }"
        "QLineEdit:focus { border: 2px solid #FF9800; }"
        "QPushButton#customCancel { background: transparent; color: #9E9E9E; border: none; padding: 8px 14px; font-size: 15px; }"
        "QPushButton#customConfirm { background: #EF6C00; color: white; border: none; border-radius: 8px; padding: 8px 18px;"
        " font-size: 15px; font-weight: bold; }"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 22, 24, 16);
    column->setSpacing(18);
    QLabel* title = textLabel("Enter Custom Bet Amount", 20, QFont::Bold, fw::colors::white);
    column->addWidget(title);

    field = new QLineEdit;
    field->setObjectName("customAmountField");
    field->setPlaceholderText("Enter amount");
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, QColor(0xBD, 0xBD, 0xBD));
    field->setPalette(palette);
    // This asks the input method for numeric entry.
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The rupee sign is a child label placed over the field's left edge. The style sheet's 30 px
    // left padding keeps typed text clear of it.
    auto* prefix = plainLabel("₹", field);
    prefix->setStyleSheet("color: white; font-size: 16px; background: transparent; border: none;");
    prefix->setGeometry(12, 0, 16, 44);
    field->setMinimumHeight(44);
    column->addWidget(field);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("customCancel");
    auto* confirm = new QPushButton("Confirm");
    confirm->setObjectName("customConfirm");
    // The cancel and confirm buttons are told apart by object name in the dialog's style sheet.
    for (auto* button : {cancel, confirm}) button->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    return box;
}

}  // namespace app

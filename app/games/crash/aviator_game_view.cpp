// What the crash game shows: the loading view, the top bar, the flight area, the stake
// controls with PLACE BET and CASH OUT, RECENT MULTIPLIERS, TODAY'S WINNERS and YOUR
// RECENT GAMES. The widgets are made once; build() brings them up to date with the
// state, touching only what changed, since it runs at every tick of a flight.

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "colors.h"
#include "format.h"
#include "games/crash/aviator_game.h"
#include "games/crash/aviator_game_painters.h"
#include "home/home_palette.h"
#include "icons.h"
#include "navigator.h"
#include "widgets/loading_view.h"
#include "widgets/money_text.h"
#include "widgets/paint_helpers.h"
#include "widgets/plain_label.h"
#include "widgets/transparent_scroll_area.h"
#include "widgets/tight_layout.h"

namespace app {
namespace {

// Colours of the page, the top bar and recent-game cards, and the stake field's box.
const QColor kPageColour(0x0F, 0x15, 0x20);
const QColor kBarColour(0x16, 0x1F, 0x2E);
const QColor kFieldColour(0x1E, 0x29, 0x3B);

// Called at every tick, so a label is set only when its text changed.
void setText(QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
}

// Sets both roles, so it works for labels and for text-entry widgets.
void setColour(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    w->setPalette(p);
}

QLabel* text(const QString& s, int pixelSize, int weight, const QColor& colour, const char* name = nullptr) {
    auto* l = plainLabel(s);
    l->setFont(paint::font(pixelSize, weight));
    setColour(l, colour);
    if (name) l->setObjectName(name);
    return l;
}

// Removes items from the front until none are left. Child widgets are deleted, and stretches and
// spacers go with their item.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) delete w;
        delete item;
    }
}

// Day/month hour:minute, each without leading zeros.
QString shortTime(const TimePoint& t) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    return QString("%1/%2 %3:%4").arg(local.date().day()).arg(local.date().month()).arg(local.time().hour()).arg(local.time().minute());
}

QString chipStyle(bool selected) {
    return selected ? "QPushButton { background: #FFC107; color: black; border: none; border-radius: 16px; padding: 6px 18px; }"
                    : "QPushButton { background: #263238; color: white; border: none; border-radius: 16px; padding: 6px 18px; }"
                      "QPushButton:hover { background: #37474F; }";
}

}  // namespace

// The stack shows the loading view while loading_ is set, and returns before touching any game
// widget.
void AviatorGameScreen::build() {
    _screenWidth = width();
    _screenHeight = height();
    stack_->setCurrentIndex(loading_ ? 0 : 1);
    if (loading_) return;

    // The W/L box shows only once a player model exists.
    scoreBox_->setVisible(model_ != nullptr);
    setText(balanceLabel_, rupees(balance_, 0));

    aviator::FlightArea::State flight;
    flight.multiplier = multiplier_;
    flight.planeBob = planeBob_;
    flight.showBetBadge = !demo_ && !roundOver_;
    flight.currentBet = currentBet_;
    // The badge shows the win rate stored on the newest game record.
    if (model_ && !model_->gameHistory.empty()) flight.winRate = model_->gameHistory.back().winRate;
    flight.page = QSizeF(_screenWidth, _screenHeight);
    flightArea_->setState(flight);
    flightArea_->activeBets()->setPlayers(activePlayers_);
    // "You" shows the round's end from the cash-out or crash until the demo returns.
    flightArea_->activeBets()->setYou(!demo_ && roundOver_ ? multiplier_ : 0.0);

    refreshChips();
    // PLACE BET works whenever no real round is flying (the demo counts as not flying) and no bet
    // is still being booked.
    placeBetButton_->setEnabled((!flying_ || demo_) && !betBusy_);
    betSpinner_->setVisible(betBusy_);
    // CASH OUT works only during a real flight that is still open and past its bookkeeping.
    cashOutButton_->setEnabled(flying_ && !demo_ && !roundOver_ && !betBusy_);
    refreshLists();
    winnersPanel_->setWinners(topWinners_);
}

void AviatorGameScreen::resizeEvent(QResizeEvent* event) {
    fw::Page::resizeEvent(event);
    // The flight area takes 55 % of the page height, at least 1 px: 720 gives 396.
    flightArea_->setFixedHeight(std::max(1, qRound(0.55 * event->size().height())));
    winnersPanel_->setPageWidth(event->size().width());
    build();
}

QWidget* AviatorGameScreen::_buildLoadingScreen() {
    loadingSpinner_ = aviator::busySpinner(80, fw::colors::amber);
    return loadingView(QString(), loadingSpinner_, text("Preparing for takeoff...", 20, QFont::Bold, fw::colors::white, "loadingText"), 24);
}

// The top bar and flight area stay fixed. The stake controls, TODAY'S WINNERS and YOUR RECENT
// GAMES scroll below them, with the scroll area taking all the spare height.
QWidget* AviatorGameScreen::_buildGameScreen() {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kPageColour);
    palette.setColor(QPalette::WindowText, fw::colors::white);
    setPalette(palette);

    auto* view = new QWidget;
    auto* column = tightLayout<QVBoxLayout>(0, view);
    column->addWidget(_buildTopBar());
    column->addWidget(_buildGameArea());

    QScrollArea* scroll = transparentScrollArea();
    scroll->setObjectName("aviatorScroll");
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName("aviatorScrollContent");
    content->setStyleSheet("QWidget#aviatorScrollContent { background: transparent; }");
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(16, 12, 16, 16);
    inner->setSpacing(16);
    inner->addWidget(_buildControlPanel());
    inner->addWidget(_buildLeaderboard());

    // Hidden until _buildGameHistory finds records to show.
    gameHistory_ = new QWidget;
    gameHistory_->setObjectName("recentGames");
    auto* history = tightLayout<QVBoxLayout>(8, gameHistory_);
    history->addWidget(text("YOUR RECENT GAMES", 14, QFont::Bold, fw::colors::white70));
    gameHistoryCards_ = new QVBoxLayout;
    gameHistoryCards_->setSpacing(8);
    history->addLayout(gameHistoryCards_);
    gameHistory_->hide();
    inner->addWidget(gameHistory_);
    // The stretch keeps the sections packed at the top when they are shorter than the view.
    inner->addStretch();
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    return view;
}

QWidget* AviatorGameScreen::_buildTopBar() {
    auto* bar = new QWidget;
    bar->setObjectName("topBar");
    bar->setFixedHeight(56);
    bar->setAutoFillBackground(true);
    QPalette p = bar->palette();
    p.setColor(QPalette::Window, kBarColour);
    bar->setPalette(p);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 16, 0);

    auto* back = new QToolButton;
    back->setObjectName("backButton");
    back->setAutoRaise(true);
    back->setIcon(fw::Icons::icon("arrow_back", 24, fw::colors::white));
    back->setIconSize(QSize(24, 24));
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QToolButton::clicked, this, [this] {
        // Does nothing when the page has no navigator.
        if (fw::Navigator* n = navigator()) n->pop();
    });
    row->addWidget(back);
    row->addStretch();

    scoreBox_ = new QWidget;
    scoreBox_->setObjectName("scoreBox");
    auto* score = tightLayout<QHBoxLayout>(6, scoreBox_);
    score->addWidget(fw::Icons::label("insights", 20, fw::colors::white70));
    winsLabel_ = text("W: 0", 15, QFont::Bold, fw::colors::green, "winsLabel");
    lossesLabel_ = text(" / L: 0", 15, QFont::Bold, fw::colors::red, "lossesLabel");
    score->addWidget(winsLabel_);
    score->addWidget(lossesLabel_);
    // Hidden until build finds a player model.
    scoreBox_->hide();
    row->addWidget(scoreBox_);
    row->addStretch();

    row->addWidget(fw::Icons::label("account_balance_wallet", 22, fw::colors::amber));
    row->addSpacing(6);
    balanceLabel_ = text("₹0", 16, QFont::Bold, fw::colors::white, "balanceLabel");
    row->addWidget(balanceLabel_);
    return bar;
}

QWidget* AviatorGameScreen::_buildGameArea() {
    flightArea_ = new aviator::FlightArea(_planeAnimationController, _cloudAnimationController);
    flightArea_->setObjectName("flightArea");
    return flightArea_;
}

QWidget* AviatorGameScreen::_buildControlPanel() {
    auto* panel = new QWidget;
    panel->setObjectName("controlPanel");
    auto* column = tightLayout<QVBoxLayout>(12, panel);

    auto* chips = new QHBoxLayout;
    chips->addStretch();
    // chips_ follows the order of quickStakes_, and refreshChips pairs them by index. Each click
    // sets the stake and rebuilds, which restyles the chips.
    for (double value : quickStakes_) {
        auto* chip = new QPushButton(rupees(value, 0));
        chip->setObjectName("stakeChip" + fw::Format::fixed(value, 0));
        chip->setFont(paint::font(14, QFont::Bold));
        chip->setCursor(Qt::PointingHandCursor);
        // The selected property starts false to match the unselected style. refreshChips compares
        // against it to skip chips that need no change.
        chip->setProperty("selected", false);
        chip->setStyleSheet(chipStyle(false));
        connect(chip, &QPushButton::clicked, this, [this, value] {
            stake_ = value;
            build();
        });
        chips_.push_back(chip);
        chips->addWidget(chip);
        chips->addStretch();
    }
    column->addLayout(chips);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    auto* field = new QFrame;
    field->setObjectName("stakeFieldBox");
    field->setFixedHeight(45);
    field->setStyleSheet(QString("QFrame#stakeFieldBox { background: %1; border-radius: 10px; }").arg(kFieldColour.name()));
    auto* fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(14, 0, 10, 0);
    fieldRow->addWidget(text("₹", 18, QFont::Bold, fw::colors::amber));
    stakeField_ = new QLineEdit;
    stakeField_->setObjectName("stakeField");
    stakeField_->setPlaceholderText("Enter bet");
    stakeField_->setFrame(false);
    stakeField_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    stakeField_->setFont(paint::font(16));
    stakeField_->setStyleSheet("QLineEdit { background: transparent; color: white; border: none; }");
    // Typing sets the stake only; the chips show it at the next rebuild.
    connect(stakeField_, &QLineEdit::textChanged, this, [this](const QString& typed) {
        // Text that parseStake rejects leaves the stake as it was. A typed amount equal to a chip
        // highlights that chip at the next rebuild.
        if (const auto value = aviator::parseStake(typed)) stake_ = *value;
    });
    fieldRow->addWidget(stakeField_, 1);

    placeBetButton_ = new QPushButton("PLACE BET");
    placeBetButton_->setObjectName("placeBetButton");
    placeBetButton_->setFixedHeight(45);
    placeBetButton_->setFont(paint::font(16, QFont::Bold));
    placeBetButton_->setCursor(Qt::PointingHandCursor);
    placeBetButton_->setStyleSheet(
        "QPushButton { background: #4CAF50; color: white; border: none; border-radius: 10px; }"
        "QPushButton:hover { background: #43A047; } QPushButton:pressed { background: #388E3C; }"
        "QPushButton:disabled { background: #2E4A33; color: rgba(255,255,255,0.45); }");
    connect(placeBetButton_, &QPushButton::clicked, this, [this] { _placeBet(stake_); });
    // A child of the button at its left, shown by build only while betBusy_ is set.
    betSpinner_ = aviator::busySpinner(20, fw::colors::white, placeBetButton_);
    betSpinner_->setObjectName("betBusyIndicator");
    betSpinner_->move(12, 12);
    betSpinner_->hide();

    cashOutButton_ = new QPushButton("CASH OUT");
    cashOutButton_->setObjectName("cashOutButton");
    cashOutButton_->setFixedHeight(45);
    cashOutButton_->setFont(paint::font(16, QFont::Bold));
    cashOutButton_->setCursor(Qt::PointingHandCursor);
    cashOutButton_->setStyleSheet(
        "QPushButton { background: #FFC107; color: black; border: none; border-radius: 10px; }"
        "QPushButton:hover { background: #FFB300; } QPushButton:pressed { background: #FFA000; }"
        "QPushButton:disabled { background: #5C4A12; color: rgba(0,0,0,0.45); }");
    connect(cashOutButton_, &QPushButton::clicked, this, [this] { _cashOut(); });

    for (QWidget* w : {static_cast<QWidget*>(field), static_cast<QWidget*>(placeBetButton_), static_cast<QWidget*>(cashOutButton_)}) {
        // With the width policy Ignored, the three share the row equally by their stretch of 1,
        // whatever their content.
        w->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        actions->addWidget(w, 1);
    }
    column->addLayout(actions);

    multiplierHistory_ = new QWidget;
    multiplierHistory_->setObjectName("recentMultipliers");
    auto* strip = new QVBoxLayout(multiplierHistory_);
    strip->setContentsMargins(0, 4, 0, 0);
    strip->setSpacing(8);
    strip->addWidget(text("RECENT MULTIPLIERS", 14, QFont::Bold, fw::colors::white70));
    auto* scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFixedHeight(40);
    scroller->setWidgetResizable(true);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setStyleSheet("QScrollArea { background: transparent; }" + home::scrollBarStyle());
    auto* chipsBox = new QWidget;
    chipsBox->setObjectName("recentMultiplierStrip");
    chipsBox->setStyleSheet("QWidget#recentMultiplierStrip { background: transparent; }");
    multiplierChips_ = new QHBoxLayout(chipsBox);
    multiplierChips_->setContentsMargins(0, 0, 0, 0);
    multiplierChips_->setSpacing(8);
    scroller->setWidget(chipsBox);
    scroller->viewport()->setAutoFillBackground(false);
    strip->addWidget(scroller);
    multiplierHistory_->hide();
    column->addWidget(multiplierHistory_);
    return panel;
}

QWidget* AviatorGameScreen::_buildLeaderboard() {
    winnersPanel_ = new aviator::WinnersPanel;
    winnersPanel_->setObjectName("todaysWinners");
    return winnersPanel_;
}

// Exact comparison, so typing 25 selects the 25 chip, while 25.5 leaves every chip unselected.
void AviatorGameScreen::refreshChips() {
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        const bool selected = quickStakes_[i] == stake_;
        if (chips_[i]->property("selected").toBool() == selected) continue;
        chips_[i]->setProperty("selected", selected);
        chips_[i]->setStyleSheet(chipStyle(selected));
    }
}

void AviatorGameScreen::refreshLists() {
    const std::size_t multipliers = model_ ? model_->multiplierHistory.size() : 0;
    const std::size_t history = model_ ? model_->gameHistory.size() : 0;
    // Each list is built again only when it has changed: a bet adds a multiplier record
    // alone, and building the rows costs more than the rest of a refresh.
    const bool sameModel = shownModel_ == model_.get();
    shownModel_ = model_.get();
    if (!sameModel || shownMultipliers_ != multipliers) {
        shownMultipliers_ = multipliers;
        _buildMultiplierHistory();
    }
    if (sameModel && shownHistory_ == history) return;
    shownHistory_ = history;
    if (model_) {
        // Losses are every record that is not a win: 7 records with 3 wins show "W: 3" and " / L:
        // 4".
        const auto wins =
            std::count_if(model_->gameHistory.begin(), model_->gameHistory.end(), [](const GameHistory& h) { return h.isWin; });
        setText(winsLabel_, QString("W: %1").arg(wins));
        setText(lossesLabel_, QString(" / L: %1").arg(static_cast<qsizetype>(history) - wins));
    }
    _buildGameHistory();
}

void AviatorGameScreen::_buildMultiplierHistory() {
    clearLayout(multiplierChips_);
    const std::vector<GameMultiplier> none;
    // With no model the list is empty, which hides the section.
    const auto& records = model_ ? model_->multiplierHistory : none;
    multiplierHistory_->setVisible(!records.empty());
    const std::size_t shown = std::min<std::size_t>(records.size(), 10);
    for (std::size_t i = 0; i < shown; ++i) {
        // Newest first, at most 10: with 14 records, chips show records 13 down to 4.
        const double value = records[records.size() - 1 - i].multiplierValue;
        auto* chip = plainLabel(fw::Format::fixed(value, 2) + "×");
        chip->setObjectName("recentMultiplierChip");
        chip->setFont(paint::font(14, QFont::Bold));
        chip->setAlignment(Qt::AlignCenter);
        chip->setFixedHeight(32);
        chip->setStyleSheet(QString("QLabel { background: %1; color: white; border-radius: 8px; padding: 0 12px; }")
                                .arg(css(aviator::bandFor(value).chip, CssForm::rgbaFraction)));
        multiplierChips_->addWidget(chip);
    }
    // The trailing stretch keeps the chips packed to the left.
    multiplierChips_->addStretch();
}

void AviatorGameScreen::_buildGameHistory() {
    clearLayout(gameHistoryCards_);
    const std::vector<GameHistory> none;
    const auto& history = model_ ? model_->gameHistory : none;
    gameHistory_->setVisible(!history.empty());
    // At most 5 cards, newest first.
    const std::size_t shown = std::min<std::size_t>(history.size(), 5);
    for (std::size_t i = 0; i < shown; ++i) {
        const GameHistory& entry = history[history.size() - 1 - i];
        const QColor colour = entry.isWin ? fw::colors::green : fw::colors::red;
        auto* card = new QFrame;
        card->setObjectName("recentGameCard");
        card->setStyleSheet(QString("QFrame#recentGameCard { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                .arg(kBarColour.name(), colour.name()));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(14, 10, 14, 10);
        auto* left = new QVBoxLayout;
        left->setSpacing(2);
        left->addWidget(text(entry.isWin ? "WIN" : "LOSS", 15, QFont::Bold, colour, "recentGameResult"));
        left->addWidget(text(shortTime(entry.timestamp), 12, QFont::Normal, colour, "recentGameTime"));
        row->addLayout(left);
        row->addStretch();
        auto* right = new QVBoxLayout;
        right->setSpacing(2);
        // A win shows the amount returned and a loss the stake lost.
        const QString amount = entry.isWin ? "+" + rupees(entry.resultAmount) : "-" + rupees(entry.betAmount);
        auto* amountLabel = text(amount, 15, QFont::Bold, colour, "recentGameAmount");
        amountLabel->setAlignment(Qt::AlignRight);
        right->addWidget(amountLabel);
        // A record with no multiplier shows 1.00×.
        auto* multiplier =
            text(fw::Format::fixed(entry.multiplier.value_or(1.0), 2) + "×", 12, QFont::Normal, fw::colors::amber, "recentGameMultiplier");
        multiplier->setAlignment(Qt::AlignRight);
        right->addWidget(multiplier);
        row->addLayout(right);
        gameHistoryCards_->addWidget(card);
    }
}

}  // namespace app

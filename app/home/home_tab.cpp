/*
 * Builds the home tab as one scrolled column with a title bar floating over its top. The column
 * holds a greeting with avatar and balance, a sideways row of game cards, the player's stats and a
 * top players list. The column's top margin leaves room for the bar at its expanded height.
 * placeTitleBar resizes the bar from the scroll position whenever the scroll value, this widget's
 * size or the viewport's size changes. Wheel turns over the bar go to the viewport so the page
 * scrolls beneath it. With no record the greeting uses a generic name, the balance reads zero and
 * the stats section is left out.
 */
#include "home/home_tab.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

#include "colors.h"
#include "format.h"
#include "home/avatar.h"
#include "home/game_card.h"
#include "home/home_palette.h"
#include "home/page_links.h"
#include "home/title_bar.h"
#include "icons.h"
#include "navigator.h"
#include "page.h"
#include "theme.h"
#include "widgets/isolated_text.h"
#include "widgets/money_text.h"
#include "widgets/paint_helpers.h"
#include "widgets/plain_label.h"
#include "widgets/tight_layout.h"

namespace app {
namespace {

// Same helper as the other home pages: a colour and size on a transparent background.
QLabel* text(const QString& content, int pixelSize, const QColor& color, int weight = QFont::Normal) {
    auto* label = plainLabel(content);
    label->setFont(paint::font(pixelSize, weight));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(home::css(color)));
    return label;
}

// The one heading style used for every section title on this tab.
QLabel* heading(const QString& content) { return text(content, 20, fw::colors::white, QFont::Bold); }

}  // namespace

HomeScreenContent::HomeScreenContent(std::optional<UserModel> data, QWidget* parent)
    : QWidget(parent), userData(std::move(data)), scroll_(new QScrollArea(this)), titleBar_(new HomeTitleBar(this)) {
    setObjectName("homeContent");
    home::fillWithPageBackground(this, true);

    auto* column = new QWidget;
    column->setObjectName("homeColumn");
    // Painted by its style sheet: the scroll area's style sheet hides the palette from it.
    column->setAttribute(Qt::WA_StyledBackground);
    column->setStyleSheet(QStringLiteral("QWidget#homeColumn { background: %1; }").arg(home::css(home::pageBackground)));
    auto* outer = new QVBoxLayout(column);
    // The top margin is the bar's expanded height plus 16, so the greeting starts just below the
    // bar when nothing has scrolled.
    outer->setContentsMargins(16, HomeTitleBar::expandedHeight + 16, 16, 16);
    outer->setSpacing(20);
    outer->addWidget(_buildWelcomeSection(userData));

    auto* games = new QVBoxLayout;
    games->setSpacing(12);
    games->addWidget(heading("Popular Games"));
    games->addWidget(_buildGameButtons(this));
    outer->addLayout(games);

    // Added only when a record exists, since _buildPlayerStats returns null without one.
    if (QWidget* stats = _buildPlayerStats(userData)) outer->addWidget(stats);
    outer->addWidget(_buildLeaderboardSection());
    // Pushes the sections to the top when the column is taller than its content.
    outer->addStretch(1);

    scroll_->setObjectName("homeScroll");
    scroll_->setFrameShape(QFrame::NoFrame);
    // Resizable, so the column always takes the viewport's width and scrolls only vertically.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(home::scrollBarStyle());
    scroll_->setWidget(column);
    scroll_->verticalScrollBar()->setSingleStep(24);
    // Each scroll step resizes the bar at once, following the column as it moves.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeTitleBar(); });
    // The bar spans the viewport, which narrows when the scroll bar appears.
    scroll_->viewport()->installEventFilter(this);

    // Passes the bar's wheel events to the viewport, where the scroll area handles them as if the
    // pointer were over the page.
    titleBar_->onWheel = [this](QWheelEvent* event) { QCoreApplication::sendEvent(scroll_->viewport(), event); };
    // Kept above the scroll area so it covers the column's top.
    titleBar_->raise();
}

HomeScreenContent::~HomeScreenContent() = default;

void HomeScreenContent::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The scroll area fills this widget; the bar is laid over it by placeTitleBar.
    scroll_->setGeometry(rect());
    placeTitleBar();
}

bool HomeScreenContent::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) placeTitleBar();
    return QWidget::eventFilter(watched, event);
}

void HomeScreenContent::placeTitleBar() {
    // The bar is the top of the scrolled column: it shrinks as the column moves up and
    // stays, collapsed, once it has reached its smallest height.
    const int scrolled = scroll_->verticalScrollBar()->value();
    // At no scroll this is the expanded height, and each pixel scrolled takes one off. It stops at
    // collapsedHeight once the scroll reaches the difference between the two heights. The upper
    // bound also holds for any negative value.
    const int height = std::clamp(HomeTitleBar::expandedHeight - scrolled, HomeTitleBar::collapsedHeight, HomeTitleBar::expandedHeight);
    // Uses the viewport's width, not this widget's, so the bar never covers the vertical scroll
    // bar.
    titleBar_->setGeometry(0, 0, scroll_->viewport()->width(), height);
    titleBar_->update();
}

QWidget* HomeScreenContent::_buildWelcomeSection(const std::optional<UserModel>& user) {
    auto* box = new QFrame;
    box->setObjectName("welcomeSection");
    box->setStyleSheet(
        QStringLiteral("QFrame#welcomeSection { border-radius: 15px; background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 1, "
                       "stop: 0 %1, stop: 1 %2); }")
            .arg(home::css(fw::colors::pink), home::css(fw::colors::deepPurple)));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(15);

    // Passes the record's photo when there is one, otherwise no photo; 30 is the size given to the
    // avatar.
    row->addWidget(new HomeAvatar(user ? user->profilePhotoBase64 : std::nullopt, 30));

    auto* greeting = new QVBoxLayout;
    greeting->setSpacing(4);
    const QString name = user ? isolated(QString::fromStdString(user->username)) : QStringLiteral("Gamer");
    // One line, cut with "…": a long name never pushes the balance chip off the row.
    auto* welcome = new ElidedLabel("Welcome, " + name + "!");
    welcome->setFont(paint::font(20, QFont::Bold));
    welcome->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    welcome->setObjectName("welcomeName");
    greeting->addWidget(welcome);
    greeting->addWidget(text("Ready to play?", 14, fw::colors::white70));
    row->addLayout(greeting, 1);

    auto* chip = new QFrame;
    chip->setObjectName("balanceChip");
    chip->setStyleSheet(QStringLiteral("QFrame#balanceChip { border-radius: 16px; background: %1; }")
                            .arg(home::css(fw::Theme::withOpacity(fw::colors::white, 0.2))));
    auto* chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(14, 8, 14, 8);
    chipRow->setSpacing(6);
    QLabel* wallet = fw::Icons::label("account_balance_wallet", 18, fw::colors::white);
    wallet->setStyleSheet("background: transparent;");
    chipRow->addWidget(wallet);
    // Two decimals; without a record the balance shows as zero.
    QLabel* balance = text(rupees(user ? user->walletBalance : 0.0, 2), 16, fw::colors::white, QFont::Bold);
    balance->setObjectName("balanceAmount");
    chipRow->addWidget(balance);
    row->addWidget(chip, 0, Qt::AlignVCenter);
    return box;
}

QWidget* HomeScreenContent::_buildGameButtons(QWidget* context) {
    struct Game {
        const char* title;
        const char* image;
        const char* description;
        const char* badge;
        fw::Page* (*link)();
    };
    // Static, so the table is built once and each card's link points into it.
    static const Game games[] = {
        {"Aviator", "assets/aviator.jpeg", "Fly high, cash out in time!", "98% RTP", &links::aviatorGame},
        {"Spin Game", "assets/spin.jpeg", "Spin for rewards!", "96% RTP", &links::spinGame},
        {"WinGo", "assets/wingo.jpeg", "Predict numbers to win!", "Hot 🔥", &links::winGo},
        {"Color Prediction", "assets/color.jpeg", "Guess the right color!", "Fast Payout", &links::colorPrediction},
    };

    auto* strip = new QWidget;
    strip->setObjectName("gameStrip");
    auto* row = tightLayout<QHBoxLayout>(12, strip);
    for (const Game& game : games) {
        // Copies the page function pointer so the lambda holds it by value together with context.
        auto link = game.link;
        row->addWidget(
            _buildGameButton(game.title, game.image, game.description, game.badge, [context, link] { links::open(context, link); }));
    }
    row->addStretch(1);

    auto* area = new QScrollArea;
    area->setObjectName("gameRow");
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setStyleSheet(home::scrollBarStyle());
    area->setWidget(strip);
    // The page shows through: a style-sheeted scroll area would paint its light default.
    strip->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    // The cards' height plus room for the thin bar under them when they do not all fit.
    area->setFixedHeight(220 + 10);
    return area;
}

QWidget* HomeScreenContent::_buildGameButton(const QString& title, const QString& image, const QString& description, const QString& badge,
                                             std::function<void()> onTap) {
    auto* card = new HomeGameCard({title, image, description, badge}, HomeGameCard::Pill::Accent);
    card->setObjectName("card_" + title);
    card->setFixedSize(160, 220);
    // The callback is moved into the lambda. Tying the connection to the card ends it when the
    // card goes.
    connect(card, &QAbstractButton::clicked, card, [onTap = std::move(onTap)] { onTap(); });
    return card;
}

QWidget* HomeScreenContent::_buildPlayerStats(const std::optional<UserModel>& user) {
    if (!user) return nullptr;
    // For example, a history of 4 games with 3 wins gives wins 3 and a rate of 3 / 4 * 100 = 75.0,
    // shown as "75.0%".
    const auto wins = std::count_if(user->gameHistory.begin(), user->gameHistory.end(), [](const GameHistory& h) { return h.isWin; });
    const auto games = user->gameHistory.size();
    // An empty history gives 0.0 instead of dividing by zero.
    const double winRate = games == 0 ? 0.0 : static_cast<double>(wins) / static_cast<double>(games) * 100.0;

    auto* section = new QWidget;
    section->setObjectName("statsSection");
    auto* column = tightLayout<QVBoxLayout>(12, section);
    column->addWidget(heading("Your Stats"));

    auto* box = new QFrame;
    box->setObjectName("statsBox");
    box->setStyleSheet(QStringLiteral("QFrame#statsBox { border-radius: 15px; background: %1; }").arg(home::css(home::surface)));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(16, 16, 16, 16);
    // Equal room around each card, as if each had its own share of the row.
    row->addStretch(1);
    row->addWidget(_buildStatCard("Total Wins", QString::number(wins), "emoji_events", fw::colors::amber));
    row->addStretch(2);
    row->addWidget(_buildStatCard("Win Rate", fw::Format::fixed(winRate, 1) + "%", "trending_up", fw::colors::greenAccent));
    row->addStretch(2);
    // Earnings are shown with no decimals, unlike the two-decimal balance in the greeting.
    row->addWidget(_buildStatCard("Earnings", rupees(user->totalWinAmount, 0), "payments", fw::colors::pinkAccent));
    row->addStretch(1);
    column->addWidget(box);
    return section;
}

QWidget* HomeScreenContent::_buildStatCard(const QString& label, const QString& value, const QString& icon, const QColor& color) {
    auto* card = new QWidget;
    // An equal fixed width for all three cards keeps the stretches around them symmetric.
    card->setFixedWidth(90);
    auto* column = tightLayout<QVBoxLayout>(6, card);
    QLabel* glyph = fw::Icons::label(icon, 30, color);
    glyph->setStyleSheet("background: transparent;");
    column->addWidget(glyph, 0, Qt::AlignHCenter);
    QLabel* figure = text(value, 18, fw::colors::white, QFont::Bold);
    // The label with its spaces removed gives names such as "statTotalWins" and "statWinRate".
    figure->setObjectName("stat" + QString(label).remove(u' '));
    figure->setAlignment(Qt::AlignCenter);
    column->addWidget(figure);
    QLabel* caption = text(label, 12, fw::colors::grey);
    caption->setAlignment(Qt::AlignCenter);
    column->addWidget(caption);
    return card;
}

// Five fixed rows with their rank colours; the list does not read the record.
QWidget* HomeScreenContent::_buildLeaderboardSection() {
    auto* box = new QFrame;
    box->setObjectName("leaderboard");
    box->setStyleSheet(QStringLiteral("QFrame#leaderboard { border-radius: 15px; background: %1; }").arg(home::css(home::surface)));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto* head = new QHBoxLayout;
    head->addWidget(heading("Top Players"));
    head->addStretch(1);
    QLabel* week = text("This Week", 12, fw::colors::white, QFont::Bold);
    week->setStyleSheet(
        QStringLiteral("color: white; background: %1; border-radius: 12px; padding: 4px 12px;").arg(home::css(fw::colors::pinkAccent)));
    head->addWidget(week);
    column->addLayout(head);
    column->addSpacing(6);

    column->addWidget(_buildLeaderboardItem(1, "Alex", "₹8,500", fw::colors::amber));
    column->addWidget(_buildLeaderboardItem(2, "Sarah", "₹6,200", fw::colors::grey400));
    column->addWidget(_buildLeaderboardItem(3, "Mike", "₹5,700", fw::colors::brown300));
    column->addWidget(_buildLeaderboardItem(4, "Jessica", "₹4,300", fw::colors::grey700));
    column->addWidget(_buildLeaderboardItem(5, "Robert", "₹3,950", fw::colors::grey700));
    return box;
}

QWidget* HomeScreenContent::_buildLeaderboardItem(int rank, const QString& name, const QString& amount, const QColor& rankColor) {
    auto* band = new QFrame;
    band->setObjectName(QStringLiteral("leader_%1").arg(rank));
    // The selector names this band alone, so its background does not spill onto the labels inside
    // it.
    band->setStyleSheet(QStringLiteral("QFrame#%1 { border-radius: 10px; background: %2; }")
                            .arg(band->objectName(), home::css(fw::Theme::withOpacity(fw::colors::black, 0.3))));
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);

    auto* badge = plainLabel(QString::number(rank));
    badge->setFixedSize(30, 30);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFont(paint::font(14, QFont::Bold));
    // A 30 square with a 15 radius draws a circle. The rank colour is used for the number and the
    // border, and at 20% opacity for the fill.
    badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 2px solid %1; border-radius: 15px;")
                             .arg(home::css(rankColor), home::css(fw::Theme::withOpacity(rankColor, 0.2))));
    row->addWidget(badge);
    row->addWidget(text(name, 16, fw::colors::white), 1);
    // Only the first place amount is drawn in amber; the rest are white.
    row->addWidget(text(amount, 16, rank == 1 ? fw::colors::amber : fw::colors::white, QFont::Bold));
    return band;
}

}  // namespace app

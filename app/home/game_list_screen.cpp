/*
 * Builds the game library page inside one centred column. From the top: a header with a title and
 * a picture of a search control, a bar of category tabs, the featured banner, and a section whose
 * card grid scrolls on its own. The constructor calls the four _build helpers in the order they
 * stack, and _buildCategoryTabs keeps the tab bar in _tabController. The banner's button and each
 * card open their page through links::open, with this screen as context. The grid is placed by
 * hand: GridArea passes each viewport resize to CardGrid::layoutFor, which sets every card's
 * geometry and then the grid's own size.
 */
#include "home/game_list_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "colors.h"
#include "home/game_card.h"
#include "home/game_list_banner.h"
#include "home/home_palette.h"
#include "home/page_links.h"
#include "icons.h"
#include "navigator.h"
#include "widgets/page_controls.h"
#include "widgets/paint_helpers.h"
#include "widgets/plain_label.h"
#include "widgets/tight_layout.h"

namespace app {
namespace {

// The page's content keeps to a column of this width at most, centred, so that the grid's
// cards stay card-sized in a wide window.
constexpr int maxColumnWidth = 720;

// Makes a label with the given pixel size, weight and colour. Its background is transparent so the
// page or surface under it shows through.
QLabel* text(const QString& content, int pixelSize, const QColor& color, int weight = QFont::Normal) {
    auto* label = plainLabel(content);
    label->setFont(paint::font(pixelSize, weight));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(home::css(color)));
    return label;
}

// Two columns, 16 apart both ways, each cell 0.85 times as wide as it is high.
class CardGrid final : public QWidget {
public:
    static constexpr int columns = 2;
    static constexpr int spacing = 16;
    static constexpr double widthToHeight = 0.85;

    // Reparents the card into the grid, which then owns it as its Qt parent. The card gets no
    // geometry until the next layoutFor call.
    void add(QWidget* card) {
        card->setParent(this);
        cards_.push_back(card);
    }

    // Worked example at width 400: cell = (400 - 16) / 2 = 192, and cellHeight = 192 / 0.85 = 225
    // after truncation. Four cards give 2 rows, so card 3 (r 1, c 1) sits at 208, 241. The grid's
    // height is 2 * 225 + 16 + 16 = 482.
    void layoutFor(int width) {
        // The max keeps cell at 0, not negative, when width is below the spacing.
        const int cell = std::max(0, (width - (columns - 1) * spacing) / columns);
        const int cellHeight = static_cast<int>(cell / widthToHeight);
        // Rounds up, so 3 cards still take 2 rows.
        const int rows = (static_cast<int>(cards_.size()) + columns - 1) / columns;
        for (std::size_t i = 0; i < cards_.size(); ++i) {
            const int r = static_cast<int>(i) / columns, c = static_cast<int>(i) % columns;
            cards_[i]->setGeometry(c * (cell + spacing), r * (cellHeight + spacing), cell, cellHeight);
        }
        // Room under the last row so that it never sits on the page's bottom edge.
        resize(width, rows * cellHeight + std::max(0, rows - 1) * spacing + spacing);
    }

private:
    // Kept only to be placed; the cards are owned through Qt parenthood, not by this vector.
    std::vector<QWidget*> cards_;
};

// Lays its grid out for the width it has, whenever that changes.
class GridArea final : public QScrollArea {
public:
    // With widget resizing off, the grid keeps the size layoutFor gives it, so its height can
    // exceed the viewport and scroll. The horizontal bar stays off because layoutFor always
    // matches the viewport's width.
    explicit GridArea(CardGrid* grid) : grid_(grid) {
        setObjectName("gameGrid");
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setStyleSheet(home::scrollBarStyle());
        verticalScrollBar()->setSingleStep(24);
        setWidget(grid);
        grid->setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
    }

protected:
    // The viewport gets a Resize both when the area resizes and when the vertical bar appears or
    // disappears. Either way the grid's width follows the visible width.
    bool viewportEvent(QEvent* event) override {
        if (event->type() == QEvent::Resize) grid_->layoutFor(viewport()->width());
        return QScrollArea::viewportEvent(event);
    }

private:
    CardGrid* grid_;
};

}  // namespace

// The category names are set in the initializer list because _buildCategoryTabs, called from the
// body below, reads them.
GameListScreen::GameListScreen(QWidget* parent) : fw::Page(parent), _categories{"All Games", "Popular", "New", "Casino", "Slots"} {
    setObjectName("gameList");
    home::fillWithPageBackground(this, true);

    auto* column = new QWidget;
    column->setObjectName("gameListColumn");
    column->setMaximumWidth(maxColumnWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* stack = tightLayout<QVBoxLayout>(0, column);
    stack->addWidget(_buildHeader());
    stack->addWidget(_buildCategoryTabs());
    // A nested layout gives the banner a 16 margin on every side, which the column's tight layout
    // does not.
    auto* banner = new QVBoxLayout;
    banner->setContentsMargins(16, 16, 16, 16);
    banner->addWidget(_buildFeaturedGame());
    stack->addLayout(banner);
    // Stretch 1 gives the games section all the spare height, so the grid's scroll area reaches
    // the bottom.
    stack->addWidget(_buildGameCategories(), 1);

    // The column in the middle, the rest of the width left empty on both sides.
    auto* centre = tightLayout<QHBoxLayout>(0, this);
    // The column's factor of 1000 lets it take almost all the width until it reaches
    // maxColumnWidth. Past that, the two side stretches split the rest equally: a 1000 wide window
    // gives 720 for the column and 140 on each side.
    centre->addStretch(1);
    centre->addWidget(column, 1000);
    centre->addStretch(1);
}

GameListScreen::~GameListScreen() = default;

QWidget* GameListScreen::_buildHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 16, 16, 8);
    row->addWidget(text("Game Library", 28, fw::colors::white, QFont::Bold));
    row->addStretch(1);
    // Only a picture of a search control: it has no action.
    auto* search = new QFrame;
    search->setObjectName("searchIcon");
    search->setFixedSize(44, 44);
    search->setStyleSheet(QStringLiteral("QFrame#searchIcon { border-radius: 12px; background: %1; }").arg(home::css(home::surface)));
    auto* inside = tightLayout<QHBoxLayout>(-1, search);
    QLabel* glyph = fw::Icons::label("search", 24, fw::colors::white);
    glyph->setStyleSheet("background: transparent;");
    inside->addWidget(glyph, 0, Qt::AlignCenter);
    row->addWidget(search);
    return header;
}

QWidget* GameListScreen::_buildCategoryTabs() {
    auto* strip = new QWidget;
    strip->setFixedHeight(50);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(8, 0, 8, 0);
    _tabController = new QTabBar;
    _tabController->setObjectName("categoryTabs");
    _tabController->setExpanding(false);
    _tabController->setDrawBase(false);
    // Scroll buttons reach tabs that do not fit a narrow window. With no eliding, each name stays
    // whole.
    _tabController->setUsesScrollButtons(true);
    _tabController->setElideMode(Qt::ElideNone);
    _tabController->setFocusPolicy(Qt::TabFocus);
    _tabController->setCursor(Qt::PointingHandCursor);
    _tabController->setStyleSheet(
        QStringLiteral("QTabBar { background: transparent; }"
                       "QTabBar::tab { color: %1; background: transparent; border: none; border-bottom: 3px solid transparent;"
                       " padding: 0 16px; height: 47px; font-size: 14px; font-weight: 500; }"
                       "QTabBar::tab:selected { color: %2; border-bottom: 3px solid %2; }"
                       "QTabBar QToolButton { background: %3; border: none; color: white; }")
            .arg(home::css(fw::colors::grey), home::css(fw::colors::pinkAccent), home::css(home::surface)));
    for (const QString& category : _categories) _tabController->addTab(category);
    // The first category, "All Games", starts selected.
    _tabController->setCurrentIndex(0);
    wheelScrollsPage(_tabController);
    // Bottom aligned so the 47 high tabs, with their 3 px underline, sit on the 50 high strip's
    // lower edge.
    row->addWidget(_tabController, 1, Qt::AlignBottom);
    return strip;
}

QWidget* GameListScreen::_buildFeaturedGame() {
    auto* banner = new GameListBanner;
    // The lambda is tied to this screen, so the connection ends when the screen is destroyed.
    connect(banner->playButton(), &QAbstractButton::clicked, this, [this] { links::open(this, &links::aviatorGame); });
    return banner;
}

QWidget* GameListScreen::_buildGameCategories() {
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(12);

    auto* head = new QHBoxLayout;
    head->addWidget(text("Popular Games", 20, fw::colors::white, QFont::Bold));
    head->addStretch(1);
    auto* viewAll = new QPushButton("View All");
    viewAll->setObjectName("viewAll");
    viewAll->setFlat(true);
    viewAll->setCursor(Qt::PointingHandCursor);
    viewAll->setFont(paint::font(14, QFont::Medium));
    viewAll->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 6px 8px; border-radius: 6px; }"
                       "QPushButton:hover { background: %2; }")
            .arg(home::css(fw::colors::pinkAccent), home::css(fw::colors::white10)));
    head->addWidget(viewAll);  // it leads nowhere yet
    column->addLayout(head);

    auto* grid = new CardGrid;
    // Cards fill the grid row by row in this order: the first two form the top row.
    grid->add(_buildGameCard(this, "Guess the right color!", "assets/color.jpeg", "97% RTP", &links::colorPrediction, "Color Prediction"));
    grid->add(_buildGameCard(this, "Spin for massive rewards", "assets/spin.jpeg", "96% RTP", &links::spinGame, "Spin Game"));
    grid->add(_buildGameCard(this, "Predict numbers to win!", "assets/wingo.jpeg", "Hot 🔥", &links::winGo, "Win Go"));
    grid->add(_buildGameCard(this, "Fly high, cash out in time!", "assets/aviator.jpeg", "98% RTP", &links::aviatorGame, "Aviator"));
    column->addWidget(new GridArea(grid), 1);
    return section;
}

QWidget* GameListScreen::_buildGameCard(QWidget* context, const QString& description, const QString& image, const QString& badge,
                                        PageLink page, const QString& title) {
    // The arguments are rearranged into the card's title, image, description, badge order.
    auto* card = new HomeGameCard({title, image, description, badge}, HomeGameCard::Pill::Gradient);
    // For example "gridCard_Spin Game"; the title is used as it stands, spaces included.
    card->setObjectName("gridCard_" + title);
    // Copies context and page into the lambda. Tying the connection to the card ends it with the
    // card.
    connect(card, &QAbstractButton::clicked, card, [context, page] { links::open(context, page); });
    return card;
}

}  // namespace app

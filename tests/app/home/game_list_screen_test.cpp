// The game library page: the category tabs only mark themselves, the decorations do
// nothing, and the grid keeps two columns of cards in their proportions at any width.

#include <QAbstractButton>
#include <QImage>
#include <QTabBar>

#include <algorithm>

#include "app_test.h"
#include "home/game_card.h"
#include "home/game_list_screen.h"

namespace {

// Fixture that shows the game list page alone; SetUp looks up the tab bar, the featured banner and
// the grid by object name and ends the test if any of the three is missing.
class GameListTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // When the base fixture skips the test, no window was prepared, so the page and the
        // lookups below are left out.
        if (IsSkipped()) return;
        page = show(new app::GameListScreen);
        tabs = find<QTabBar>("categoryTabs");
        banner = find<QWidget>("featuredBanner");
        grid = find<QWidget>("gameGrid");
        ASSERT_TRUE(tabs && banner && grid);
    }

    // The grid's cards, row by row.
    std::vector<app::HomeGameCard*> cards() {
        // Only widgets that are game cards are kept, so labels and layout helpers inside the grid
        // are ignored.
        std::vector<app::HomeGameCard*> found;
        for (auto* w : grid->findChildren<QWidget*>())
            if (auto* card = dynamic_cast<app::HomeGameCard*>(w)) found.push_back(card);
        // Sorting on the pair (y, x) gives reading order, whatever order findChildren returns:
        // both cards of the top row first, each row from left to right.
        std::sort(found.begin(), found.end(), [](auto* a, auto* b) { return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x()); });
        return found;
    }

    // Everything but the tab row, as drawn.
    std::pair<QImage, QImage> picture() { return {banner->grab().toImage(), grid->grab().toImage()}; }

    app::GameListScreen* page = nullptr;
    QTabBar* tabs = nullptr;
    QWidget* banner = nullptr;
    QWidget* grid = nullptr;
};

TEST_F(GameListTest, SelectingACategoryOnlyMovesTheMarking) {
    QStringList labels;
    for (int i = 0; i < tabs->count(); ++i) labels << tabs->tabText(i);
    EXPECT_EQ(labels, QStringList({"All Games", "Popular", "New", "Casino", "Slots"}));
    EXPECT_EQ(tabs->currentIndex(), 0);

    const auto before = picture();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
    settle();
    EXPECT_EQ(tabs->currentIndex(), 3);
    // Equal pictures of the banner and the grid, before and after the click, show that choosing a
    // category redraws nothing below the tab row; a depth of 1 shows no page was pushed.
    EXPECT_TRUE(picture() == before);
    EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(GameListTest, ViewAllTheSearchIconAndTheBannerBesidesItsPillDoNothing) {
    const auto before = picture();
    click(find<QAbstractButton>("viewAll"));
    QTest::mouseClick(find<QWidget>("searchIcon"), Qt::LeftButton);
    QTest::mouseClick(banner, Qt::LeftButton, {}, QPoint(banner->width() / 2, 20));    // the picture
    QTest::mouseClick(banner, Qt::LeftButton, {}, QPoint(40, banner->height() - 80));  // the title
    settle();
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(tabs->currentIndex(), 0);
    // The dialog layer is checked as well, so a tap that opened a dialog instead of a page would
    // also fail the test.
    EXPECT_FALSE(fw::DialogLayer::find(window.get())->isOpen());
    EXPECT_TRUE(picture() == before);

    const auto controls = banner->findChildren<QAbstractButton*>();
    // The play pill is the banner's only button, which is why taps on the rest of the banner are
    // expected to do nothing.
    ASSERT_EQ(controls.size(), 1);
    EXPECT_EQ(controls[0]->objectName(), "featuredPlay");
    EXPECT_EQ(controls[0]->text(), "PLAY NOW");
}

TEST_F(GameListTest, TheGridHoldsTheFourGamesInTwoColumnsOfCellsOfTheSameProportions) {
    QStringList shown;
    for (auto* card : cards()) shown << card->content().title + " | " + card->content().badge + " | " + card->content().description;
    EXPECT_EQ(shown, QStringList({"Color Prediction | 97% RTP | Guess the right color!", "Spin Game | 96% RTP | Spin for massive rewards",
                                  "Win Go | Hot 🔥 | Predict numbers to win!", "Aviator | 98% RTP | Fly high, cash out in time!"}));

    for (int width : {1280, 800, 420}) {
        SCOPED_TRACE(width);
        window->resize(width, 720);
        // The navigator is given the new window rectangle so the page lays out at that width
        // before settling.
        navigator->setGeometry(window->rect());
        settle();
        const auto c = cards();
        ASSERT_EQ(c.size(), 4u);
        EXPECT_EQ(c[0]->y(), c[1]->y());
        // geometry().right() is the card's last pixel column, hence the minus 1: a right edge at
        // 199 and a next card at x 216 give a gap of 16; the row gap is worked out the same way
        // with bottom().
        EXPECT_EQ(c[1]->x() - c[0]->geometry().right() - 1, 16);
        EXPECT_EQ(c[2]->y() - c[0]->geometry().bottom() - 1, 16);
        EXPECT_EQ(c[2]->x(), c[0]->x());
        // Width over height stays near 0.85 at all three widths, for example 170 by 200.
        EXPECT_NEAR(static_cast<double>(c[0]->width()) / c[0]->height(), 0.85, 0.01);
        // The grid is never wider than the window less 32 pixels.
        EXPECT_LE(grid->width(), width - 32);
    }
}

}  // namespace

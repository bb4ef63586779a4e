// The home tab on its own, given a record (or none): what it shows, the avatar, the
// player's figures, the collapsing title bar and the picture slider in virtual time.

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "app_test.h"
#include "games/crash/aviator_game.h"
#include "home/avatar.h"
#include "home/game_card.h"
#include "home/home_tab.h"
#include "home/image_slider.h"
#include "widgets/isolated_text.h"

namespace {

using namespace std::chrono_literals;

class HomeContentTest : public AppTest {
protected:
    // The tab on a page of its own, filling it.
    app::HomeScreenContent* showContent(std::optional<app::UserModel> user) {
        auto* page = new fw::Page;
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* content = new app::HomeScreenContent(std::move(user));
        layout->addWidget(content);
        show(page);
        return content;
    }

    static QString label(const QWidget* in, const char* name) {
        const auto* l = in->findChild<QLabel*>(name);
        return l ? l->text() : QStringLiteral("<no %1>").arg(name);
    }

    static app::UserModel player(int wins, int games) {
        app::UserModel user;
        user.userId = "u1";
        user.username = "Asha";
        for (int i = 0; i < games; ++i) {
            app::GameHistory entry;
            entry.gameId = "g" + std::to_string(i);
            entry.gameType = "WinGo";
            entry.isWin = i < wins;
            user.gameHistory.push_back(entry);
        }
        return user;
    }

    // The dot drawn in pink accent, or -1 when none is.
    static int shownDot(app::ImageSlider* slider) {
        auto* dots = slider->findChild<QWidget*>("sliderDots");
        const QImage image = dots->grab().toImage();
        for (int i = 0; i < slider->pageCount(); ++i) {
            const QColor c = image.pixelColor(i * 16 + 4, 4);
            if (c.red() > 200 && c.green() < 120) return i;
        }
        return -1;
    }

    void advanceTo(fw::Clock::Duration sinceStart) { time->advance(start + sinceStart - time->now()); }

    fw::Clock::Duration start{};
};

TEST_F(HomeContentTest, WithoutARecordItGreetsAGamerWithNoBalanceAndLeavesOutTheFigures) {
    auto* content = showContent(std::nullopt);

    EXPECT_EQ(label(content, "welcomeName"), "Welcome, Gamer!");
    EXPECT_EQ(label(content, "balanceAmount"), "₹0.00");
    auto* avatar = dynamic_cast<app::HomeAvatar*>(content->findChild<QWidget*>("avatar"));
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->kind(), app::HomeAvatar::Kind::Default);
    EXPECT_FALSE(content->findChild<QWidget*>("statsSection"));
    EXPECT_FALSE(content->findChild<QLabel*>("statWinRate"));

    // Cards and top players as usual, in their order.
    std::vector<app::HomeGameCard*> cards;
    for (auto* w : content->findChild<QWidget*>("gameStrip")->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (auto* card = dynamic_cast<app::HomeGameCard*>(w)) cards.push_back(card);
    std::sort(cards.begin(), cards.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    QStringList shown;
    for (auto* card : cards) shown << card->content().title + " | " + card->content().badge + " | " + card->content().description;
    EXPECT_EQ(shown, QStringList({"Aviator | 98% RTP | Fly high, cash out in time!", "Spin Game | 96% RTP | Spin for rewards!",
                                  "WinGo | Hot 🔥 | Predict numbers to win!", "Color Prediction | Fast Payout | Guess the right color!"}));
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards[0]->size(), QSize(160, 220));
    EXPECT_EQ(cards[1]->x() - cards[0]->geometry().right() - 1, 12);
    for (int rank = 1; rank <= 5; ++rank) EXPECT_TRUE(content->findChild<QWidget*>(QStringLiteral("leader_%1").arg(rank))) << rank;

    // A card opens its game's page on top.
    click(cards[0]);
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_NE(dynamic_cast<app::AviatorGameScreen*>(navigator->top()), nullptr);
}

TEST_F(HomeContentTest, TheAvatarShowsThePictureOrAnEmptyCircleWhenItCannotBeRead) {
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");

    struct Case {
        std::optional<std::string> photo;
        app::HomeAvatar::Kind kind;
        bool printsDecodeError;
    };
    const Case cases[] = {
        {std::nullopt, app::HomeAvatar::Kind::Default, false}, {png.toBase64().toStdString(), app::HomeAvatar::Kind::Picture, false},
        {"not*base64!", app::HomeAvatar::Kind::Empty, true},   {"", app::HomeAvatar::Kind::Empty, false},
        {"aGVsbG8=", app::HomeAvatar::Kind::Empty, false},  // decodes, but to no picture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.photo.value_or("<none>"));
        app::UserModel user = player(0, 0);
        user.profilePhotoBase64 = c.photo;
        testing::internal::CaptureStderr();
        auto* content = showContent(user);
        const std::string printed = testing::internal::GetCapturedStderr();
        auto* avatar = dynamic_cast<app::HomeAvatar*>(content->findChild<QWidget*>("avatar"));
        ASSERT_TRUE(avatar);
        EXPECT_EQ(avatar->kind(), c.kind);
        EXPECT_EQ(printed.find("Error decoding Base64 image: ") != std::string::npos, c.printsDecodeError) << printed;
        EXPECT_EQ(avatar->size(), QSize(60, 60));
        if (c.kind == app::HomeAvatar::Kind::Picture) {
            EXPECT_EQ(avatar->grab().toImage().pixelColor(30, 30), QColor(Qt::red));
        }
    }
}

TEST_F(HomeContentTest, TheFiguresCountWinsOfAllEntriesAndRoundTheMoney) {
    struct Case {
        int wins, games;
        double balance, winAmount;
        QString totalWins, winRate, shownBalance, earnings;
    };
    const Case cases[] = {
        {0, 0, 0.0, 0.0, "0", "0.0%", "₹0.00", "₹0"},
        {3, 8, 1500, 99.99, "3", "37.5%", "₹1500.00", "₹100"},
        {2, 3, 12345.5, 2.5, "2", "66.7%", "₹12345.50", "₹3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 of %2").arg(c.wins).arg(c.games).toStdString());
        app::UserModel user = player(c.wins, c.games);
        user.walletBalance = c.balance;
        user.totalWinAmount = c.winAmount;
        auto* content = showContent(user);
        EXPECT_EQ(label(content, "welcomeName"), "Welcome, " + app::isolated("Asha") + "!");
        EXPECT_EQ(label(content, "balanceAmount"), c.shownBalance);
        EXPECT_EQ(label(content, "statTotalWins"), c.totalWins);
        EXPECT_EQ(label(content, "statWinRate"), c.winRate);
        EXPECT_EQ(label(content, "statEarnings"), c.earnings);
    }
}

TEST_F(HomeContentTest, TheTitleBarCollapsesAsThePageScrollsAndStaysCollapsed) {
    auto* content = showContent(player(1, 2));
    auto* bar = content->findChild<QWidget*>("homeTitleBar");
    auto* scroll = content->findChild<QScrollArea*>("homeScroll");
    ASSERT_TRUE(bar && scroll);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 400);

    EXPECT_EQ(bar->height(), 200);
    scroll->verticalScrollBar()->setValue(100);
    EXPECT_EQ(bar->height(), 100);
    scroll->verticalScrollBar()->setValue(400);
    EXPECT_EQ(bar->height(), 56);
    EXPECT_EQ(bar->y(), 0);
    scroll->verticalScrollBar()->setValue(0);
    EXPECT_EQ(bar->height(), 200);

    // The wheel over the bar (the slider under the pointer passes it on) scrolls the page.
    QWheelEvent wheel(QPointF(50, 50), bar->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(bar, &wheel);
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
    EXPECT_LT(bar->height(), 200);
}

TEST_F(HomeContentTest, TheSliderTurnsEveryFiveSecondsAndTheDotsFollowAtTheEndOfEachTurn) {
    start = time->now();
    auto* content = showContent(std::nullopt);
    auto* slider = dynamic_cast<app::ImageSlider*>(content->findChild<QWidget*>("imageSlider"));
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->pageCount(), 3);
    EXPECT_EQ(shownDot(slider), 0);

    // Halfway through the first turn: the page is chosen, the pictures are on their way,
    // the dots still mark the page they left.
    advanceTo(5000ms + 175ms);
    EXPECT_EQ(slider->currentPage(), 1);
    EXPECT_GT(slider->pagePosition(), 0.0);
    EXPECT_LT(slider->pagePosition(), 1.0);
    EXPECT_EQ(shownDot(slider), 0);

    const int expected[] = {1, 2, 0, 1};
    for (int turn = 1; turn <= 4; ++turn) {
        advanceTo(turn * 5000ms + 350ms);
        EXPECT_EQ(slider->currentPage(), expected[turn - 1]) << "turn " << turn;
        EXPECT_DOUBLE_EQ(slider->pagePosition(), expected[turn - 1]) << "turn " << turn;
        EXPECT_EQ(shownDot(slider), expected[turn - 1]) << "turn " << turn;
    }
}

TEST_F(HomeContentTest, ADragMovesBetweenPagesAndTheNextTurnGoesOnFromWhereItLanded) {
    start = time->now();
    auto* content = showContent(std::nullopt);
    auto* slider = dynamic_cast<app::ImageSlider*>(content->findChild<QWidget*>("imageSlider"));
    ASSERT_TRUE(slider);
    const int w = slider->width();
    ASSERT_GT(w, 100);

    // Held part of the way and let go: back to the page it started from.
    advanceTo(500ms);
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(w / 2, 100));
    QTest::mouseMove(slider, QPoint(w / 2 - w / 4, 100));
    EXPECT_NEAR(slider->pagePosition(), 0.25, 0.01);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(w / 2 - w / 4, 100));
    advanceTo(1000ms);
    EXPECT_DOUBLE_EQ(slider->pagePosition(), 0.0);
    EXPECT_EQ(slider->currentPage(), 0);

    // Dragged across almost two pages: it lands on the third.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(w - 10, 100));
    QTest::mouseMove(slider, QPoint(w / 2, 100));
    QTest::mouseMove(slider, QPoint(0, 100));
    QTest::mouseMove(slider, QPoint(-w + 40, 100));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(-w + 40, 100));
    advanceTo(1500ms);
    EXPECT_EQ(slider->currentPage(), 2);
    EXPECT_DOUBLE_EQ(slider->pagePosition(), 2.0);
    EXPECT_EQ(shownDot(slider), 2);

    // The 5 s rhythm is not restarted by the drag, and the turn after the last page is the first.
    advanceTo(5000ms + 350ms);
    EXPECT_EQ(slider->currentPage(), 0);
    EXPECT_DOUBLE_EQ(slider->pagePosition(), 0.0);
    EXPECT_EQ(shownDot(slider), 0);
}

}  // namespace
namespace {

// A card is drawn from a picture made once per look: pressing it, letting go and
// giving it another size each show their own picture, never one left from before.
TEST(HomeGameCard, EachLookHasItsOwnPicture) {
    app::prepareFramework(SOURCE_DIR);  // the card's picture, read from the repository's assets
    app::HomeGameCard card(
        {QStringLiteral("WinGo"), QStringLiteral("assets/wingo.jpeg"), QStringLiteral("Predict numbers to win!"), QStringLiteral("Hot 🔥")},
        app::HomeGameCard::Pill::Accent);
    card.resize(160, 220);
    const QImage atRest = card.grab().toImage();
    card.setDown(true);
    const QImage pressed = card.grab().toImage();
    card.setDown(false);
    EXPECT_NE(pressed, atRest);
    EXPECT_EQ(card.grab().toImage(), atRest);
    card.resize(200, 220);
    const QImage wider = card.grab().toImage();
    ASSERT_EQ(wider.size(), QSize(200, 220));
    // The pill stays at the left and the badge moves with the right edge.
    EXPECT_EQ(wider.copy(0, 150, 100, 70), atRest.copy(0, 150, 100, 70));
    EXPECT_NE(wider.copy(100, 0, 100, 40), atRest.copy(60, 0, 100, 40));
}

}  // namespace

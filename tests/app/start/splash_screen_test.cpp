// The splash: its one decision at 3 s, and the values it paints with.

#include "accounts/login_screen.h"
#include "app_test.h"
#include "games/spin/spin_round.h"
#include "scripted_random.h"
#include "home/home_screen.h"
#include "start/splash_screen.h"

#include <QImage>
#include <QPainter>

#include "colors.h"

using namespace std::chrono_literals;
using app::GridPainter;
using app::SplashScreen;

namespace {

class SplashTest : public AppTest {};

TEST_F(SplashTest, GoesToTheLoginPageAtThreeSecondsWithNobodySignedIn) {
    auto* splash = new SplashScreen;  // its 3 s start now
    navigator->push(splash, fw::Transition::none());
    // One millisecond before the 3 s mark the splash must still be on top, and the next
    // millisecond crosses the mark, so a decision taken a step early or a step late fails here.
    time->advance(2999ms);
    EXPECT_EQ(navigator->top(), splash);
    time->advance(1ms);
    time->advance(400ms);  // the page transition
    ASSERT_NE(dynamic_cast<app::LoginScreen*>(navigator->top()), nullptr);
    // The splash is replaced rather than pushed over, so the login page is the only page left on
    // the stack.
    EXPECT_EQ(navigator->depth(), 1);  // the splash cannot be returned to
}

TEST_F(SplashTest, GoesToTheHomeShellWhenAnAccountIsSignedIn) {
    createPlayer();
    show(new SplashScreen);
    ASSERT_TRUE(waitUntil([] { return clients::callsInFlight() == 0; }));  // the start's look for rounds left open
    time->advance(3000ms);
    time->advance(400ms);
    EXPECT_NE(dynamic_cast<app::HomeScreen*>(navigator->top()), nullptr);
    EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(SplashTest, RoundsTheLastProgramLeftOpenAreBookedBeforeTheHomeShell) {
    const app::UserModel player = createPlayer();
    // A wallet of 100 makes the later check exact: 100 minus the stake of 10 plus the 1x return of
    // 10 is 100 again.
    runTask(
        clients::Database::instance().collection("users").doc(player.userId).update(cloud::Map{{"walletBalance", cloud::Value(100.0)}}));
    // A spin whose stake was taken by a program that was killed before its draw.
    auto spin = std::make_shared<app::spin::SpinRound>();
    spin->user.userId = player.userId;
    spin->stake = 10.0;
    runTask(app::spin::takeStake(spin));
    // Dropping the only pointer to the round leaves nothing of it in this program, so only what
    // takeStake stored can lead to its booking.
    spin.reset();
    fw::ScriptedRandom script;
    script.ints({50});  // "1x": the stake back
    show(new SplashScreen);
    time->advance(3000ms);
    ASSERT_TRUE(settleUntil([&] { return dynamic_cast<app::HomeScreen*>(navigator->top()) != nullptr; }));
    // The scripted int was used up, which shows the start drew the left-over spin itself instead
    // of skipping it.
    EXPECT_EQ(script.intsLeft(), 0);
    const cloud::DocumentSnapshot doc = storedDoc("users", player.userId);
    EXPECT_EQ(doc.field("walletBalance")->asNumber(), 100.0);
    ASSERT_EQ(doc.field("gameHistory")->asArray().size(), 1u);
    EXPECT_EQ(doc.field("gameHistory")->asArray()[0].asMap().find("gameType")->asText(), "Spin Wheel");
    // The booked round's open record is removed, so a later start cannot book it a second time.
    EXPECT_TRUE(elsewhere().database().listCollection("open_rounds").empty());
}

TEST_F(SplashTest, ASplashThatLeftTheScreenDoesNotNavigate) {
    auto* splash = show(new SplashScreen);
    auto* other = new fw::Page;
    navigator->push(other, fw::Transition::none());
    // The 3 s timer still fires, but the splash is no longer on top, so nothing is pushed or
    // replaced.
    time->advance(3000ms);
    EXPECT_EQ(navigator->top(), other);
    EXPECT_EQ(navigator->depth(), 2);
    (void)splash;
}

TEST_F(SplashTest, OpacitiesStayWithinRangeWhileTheLogoOvershoots) {
    auto* splash = show(new SplashScreen);
    double maxScale = 0, minGlow = 1;
    // 300 steps of 16 ms run the splash for 4.8 s, long enough for the tagline to reach full
    // opacity by the last step.
    for (int i = 0; i < 300; ++i) {
        time->advance(16ms);
        maxScale = std::max(maxScale, splash->logoScale());
        minGlow = std::min(minGlow, splash->glow());
        EXPECT_LE(splash->taglineOpacity(), 1.0);
        EXPECT_GE(splash->taglineOpacity(), 0.0);
    }
    EXPECT_GT(maxScale, 1.0);  // the elastic curve springs past full size ...
    EXPECT_GE(minGlow, 0.5);   // ... and the bar never goes below half
    EXPECT_NEAR(splash->taglineOpacity(), 1.0, 1e-9);
    // safeOpacity clamps to the range 0 to 1: -0.2 becomes 0, 0.4 is kept, and 1.3 becomes 1.
    const std::pair<double, double> clamp[] = {{-0.2, 0.0}, {0.4, 0.4}, {1.3, 1.0}};
    for (const auto& [in, out] : clamp) EXPECT_DOUBLE_EQ(SplashScreen::safeOpacity(in), out);
}

TEST(GridPainterLines, FollowThePageSize) {
    const auto narrow = QSizeF(20, 100);
    const auto grid = GridPainter::gridLines(narrow);
    // A line counts as vertical when both of its ends have the same x.
    const auto vertical = std::count_if(grid.begin(), grid.end(), [](const QLineF& l) { return l.x1() == l.x2(); });
    EXPECT_EQ(vertical, 1);  // x = 0 only
    const auto fan = GridPainter::convergingLines(narrow);
    ASSERT_EQ(fan.size(), 1u);
    EXPECT_EQ(fan[0], QLineF(0, 100, 10, 40));
    EXPECT_EQ(GridPainter::gridLines(QSizeF(1280, 720)).size(), 24u + 43u);
    // A repaint is asked for only when the glow differs between the old painter and the new one.
    EXPECT_TRUE(GridPainter(0.7).shouldRepaint(GridPainter(0.6)));
    EXPECT_FALSE(GridPainter(0.7).shouldRepaint(GridPainter(0.7)));
}

// The grid as it was first drawn: each set of lines in a layer of the whole page, laid
// over the page at its opacity.
QImage gridDrawnWhole(QSize page, qreal ratio, double glow) {
    QImage out(page * ratio, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::black);
    QPainter p(&out);
    // Each set of lines is drawn whole into its own transparent page-sized image, and that image
    // is then laid over the page at one opacity, so crossing lines within a set never add up.
    const auto layer = [&](const std::vector<QLineF>& lines, const QColor& colour, double opacity) {
        QImage image(page * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            QPainter q(&image);
            q.setRenderHint(QPainter::Antialiasing);
            q.setPen(QPen(colour, 1));
            q.drawLines(lines.data(), static_cast<int>(lines.size()));
        }
        p.setOpacity(opacity);
        p.drawImage(QPointF(0, 0), image);
    };
    // Both opacities scale with the glow: at a glow of 0.5 the grid is drawn at 0.075 and the
    // converging lines at 0.05.
    layer(GridPainter::gridLines(page), fw::colors::blue900, 0.15 * glow);
    layer(GridPainter::convergingLines(page), fw::colors::purple, 0.1 * glow);
    return out;
}

TEST(GridPainterPixels, AreThoseOfTheWholeGridDrawnAtOnce) {
    // Page edges on a cell's side and off it, narrow pages, and a whole and a fractional ratio.
    const QSize pages[] = {{1280, 720}, {1281, 701}, {90, 60}, {377, 690}, {20, 100}};
    // A ratio of 1.25 puts line edges between device pixels, where antialiasing differs most.
    for (const qreal ratio : {1.0, 2.0, 1.25})
        for (const QSize page : pages)
            for (const double glow : {0.5, 1.0}) {
                QImage painted(page * ratio, QImage::Format_ARGB32_Premultiplied);
                painted.setDevicePixelRatio(ratio);
                painted.fill(Qt::black);
                {
                    QPainter p(&painted);
                    GridPainter(glow).paint(p, QSizeF(page));
                }
                const QImage expected = gridDrawnWhole(page, ratio, glow);
                int differing = 0;
                for (int y = 0; y < painted.height(); ++y)
                    for (int x = 0; x < painted.width(); ++x) differing += painted.pixel(x, y) != expected.pixel(x, y);
                EXPECT_EQ(differing, 0) << page.width() << "x" << page.height() << " at " << ratio << ", glow " << glow;
            }
}

}  // namespace

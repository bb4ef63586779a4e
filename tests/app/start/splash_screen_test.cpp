// The splash: its one decision at 3 s, and the values it paints with.

#include "accounts/login_screen.h"
#include "app_test.h"
#include "home/home_screen.h"
#include "start/splash_screen.h"

using namespace std::chrono_literals;
using app::GridPainter;
using app::SplashScreen;

namespace {

class SplashTest : public AppTest {};

TEST_F(SplashTest, GoesToTheLoginPageAtThreeSecondsWithNobodySignedIn) {
    auto* splash = new SplashScreen;  // its 3 s start now
    navigator->push(splash, fw::Transition::none());
    time->advance(2999ms);
    EXPECT_EQ(navigator->top(), splash);
    time->advance(1ms);
    time->advance(400ms);  // the page transition
    ASSERT_NE(dynamic_cast<app::LoginScreen*>(navigator->top()), nullptr);
    EXPECT_EQ(navigator->depth(), 1);  // the splash cannot be returned to
}

TEST_F(SplashTest, GoesToTheHomeShellWhenAnAccountIsSignedIn) {
    createPlayer();
    show(new SplashScreen);
    time->advance(3000ms);
    time->advance(400ms);
    EXPECT_NE(dynamic_cast<app::HomeScreen*>(navigator->top()), nullptr);
    EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(SplashTest, ASplashThatLeftTheScreenDoesNotNavigate) {
    auto* splash = show(new SplashScreen);
    auto* other = new fw::Page;
    navigator->push(other, fw::Transition::none());
    time->advance(3000ms);
    EXPECT_EQ(navigator->top(), other);
    EXPECT_EQ(navigator->depth(), 2);
    (void)splash;
}

TEST_F(SplashTest, OpacitiesStayWithinRangeWhileTheLogoOvershoots) {
    auto* splash = show(new SplashScreen);
    double maxScale = 0, minGlow = 1;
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
    const std::pair<double, double> clamp[] = {{-0.2, 0.0}, {0.4, 0.4}, {1.3, 1.0}};
    for (const auto& [in, out] : clamp) EXPECT_DOUBLE_EQ(SplashScreen::safeOpacity(in), out);
}

TEST(GridPainterLines, FollowThePageSize) {
    const auto narrow = QSizeF(20, 100);
    const auto grid = GridPainter::gridLines(narrow);
    const auto vertical = std::count_if(grid.begin(), grid.end(), [](const QLineF& l) { return l.x1() == l.x2(); });
    EXPECT_EQ(vertical, 1);  // x = 0 only
    const auto fan = GridPainter::convergingLines(narrow);
    ASSERT_EQ(fan.size(), 1u);
    EXPECT_EQ(fan[0], QLineF(0, 100, 10, 40));
    EXPECT_EQ(GridPainter::gridLines(QSizeF(1280, 720)).size(), 24u + 43u);
    EXPECT_TRUE(GridPainter(0.7).shouldRepaint(GridPainter(0.6)));
    EXPECT_FALSE(GridPainter(0.7).shouldRepaint(GridPainter(0.7)));
}

}  // namespace

// The login page through its widgets, on a temporary store behind the real plug-ins.

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <functional>

#include "accounts/login_backdrop.h"
#include "accounts/login_screen.h"
#include "accounts/register_screen.h"
#include "admin/admin_dashboard.h"
#include "app_test.h"
#include "auth_client.h"
#include "home/home_screen.h"

namespace {

using namespace std::chrono_literals;
using cloud::Value;

// Helpers that reach the page's widgets by object name. Each case opens a fresh LoginScreen
// through openLogin, which first clears any message bars left by an earlier case.
class LoginScreenTest : public AppTest {
protected:
    // The page that on() searches. openLogin sets it and replaces it on each call.
    app::LoginScreen* page = nullptr;

    app::LoginScreen* openLogin() {
        clearBars();
        page = show(new app::LoginScreen);
        return page;
    }
    template <class T>
    T* on(const char* name) {
        // A missing widget is reported with its name as a non-fatal failure, and the null pointer
        // is still returned.
        T* widget = page->findChild<T*>(name);
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    void fill(const QString& email, const QString& password) {
        type(on<QLineEdit>("emailField"), email);
        type(on<QLineEdit>("passwordField"), password);
    }
    // The message under a field, or "" while it is hidden.
    QString fieldMessage(const char* name) {
        auto* label = on<QLabel>(name);
        return label->isVisible() ? label->text() : QString();
    }
    // Busy means the progress indicator is shown in place of the LOGIN button. Requiring both
    // conditions keeps a page that shows neither from counting as busy.
    bool busy() { return on<QWidget>("loginProgress")->isVisible() && !on<QWidget>("loginButton")->isVisible(); }
    // Presses LOGIN and waits until the attempt has ended: a message, or the page replaced.
    void pressLogin() {
        click(on<QAbstractButton>("loginButton"));
        // The second condition ends the wait when the attempt navigates away, since the page may
        // then never become idle. settle afterwards lets queued work finish.
        settleUntil([&] { return !busy() || navigator->top() != page; });
        settle();
    }
    // Signs in through the auth client directly, without going through the page. Returns the error
    // code, or "no error" when the sign-in succeeds.
    static std::string signInError(const std::string& email, const std::string& password) {
        try {
            runTask(clients::Auth::instance().signInWithEmailAndPassword(email, password));
        } catch (const cloud::Error& e) {
            return e.code();
        }
        return "no error";
    }
};

// For each case the form is typed and LOGIN pressed once. busy() right after the click tells
// whether the form passed the page's own checks and a request was sent.
TEST_F(LoginScreenTest, ChecksTheFormWhenLoginIsPressedAndSendsTheTextsTrimmed) {
    createPlayer("a@b.c", "secret1", "A");
    signOut();

    struct Case {
        const char* email;
        const char* password;
        const char* emailMessage;
        const char* passwordMessage;
        const char* bar;  // what the sign-in attempt ended with; "" when nothing was sent
    };
    // Forms refused by the page leave the bar empty. Only cases that reach the service end with a
    // bar message.
    const Case cases[] = {
        {"", "", "Please enter your email.", "Please enter your password.", ""},
        {"", "secret1", "Please enter your email.", "", ""},
        {"a@b", "secret1", "Please enter a valid email.", "", ""},
        {"@b.c", "secret1", "Please enter a valid email.", "", ""},
        {"a@b.c", "12345", "", "Password must be at least 6 characters.", ""},
        // Passes the page: the service judges the password.
        {"a@b.c", "123456", "", "", "Incorrect password. Please try again."},
        // Six characters with the blanks; "1234" once trimmed.
        {"a@b.c", " 1234 ", "", "", "Incorrect password. Please try again."},
        // Only the start of the text is matched; the service refuses the rest.
        {"a@b.c@d", "secret1", "", "", "Login failed: The email address is badly formatted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.email) + " / " + c.password);
        openLogin();
        fill(c.email, c.password);
        EXPECT_EQ(fieldMessage("emailError"), "");  // nothing is checked while typing
        click(on<QAbstractButton>("loginButton"));
        const bool sent = busy();
        EXPECT_EQ(sent, std::string(c.bar).size() > 0);
        settleUntil([&] { return !busy(); });
        settle();
        EXPECT_EQ(fieldMessage("emailError"), c.emailMessage);
        EXPECT_EQ(fieldMessage("passwordError"), c.passwordMessage);
        EXPECT_EQ(messageBarText(), c.bar);
        EXPECT_EQ(navigator->top(), page);
        EXPECT_FALSE(clients::Auth::instance().currentUser());
    }

    openLogin();
    fill("  a@b.c  ", " secret1 ");
    pressLogin();
    ASSERT_TRUE(clients::Auth::instance().currentUser());
    EXPECT_EQ(clients::Auth::instance().currentUser()->email, "a@b.c");
    EXPECT_TRUE(dynamic_cast<app::HomeScreen*>(navigator->top()));
    EXPECT_FALSE(navigator->pages().contains(page));  // replaced, not covered
}

TEST_F(LoginScreenTest, EachRefusalShowsItsMessageAndLeavesThePageIdleWithItsFields) {
    createPlayer("player@example.com", "secret1");
    signOut();
    runTask(clients::Auth::instance().createUserWithEmailAndPassword("boss@example.com", "secret1"));
    signOut();
    // boss has both an account and an admin record. ghost-admin has only an admin record, so being
    // listed there does not create an account.
    cloud::Map record{{"email", Value("boss@example.com")}};
    storeDoc("admin", "a1", record);
    cloud::Map ghost{{"email", Value("ghost-admin@example.com")}};
    storeDoc("admin", "a2", ghost);

    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* email;
        const char* password;
        const char* message;
    };
    const Case cases[] = {
        {"no account", [] {}, "nobody@example.com", "secret1", "No user found with this email."},
        {"wrong password", [] {}, "player@example.com", "secret2", "Incorrect password. Please try again."},
        // Being listed opens nothing: the service refuses first and "admin" is never reached.
        {"listed in admin, no account", [] {}, "ghost-admin@example.com", "secret1", "No user found with this email."},
        {"listed in admin, wrong password", [] {}, "boss@example.com", "secret2", "Incorrect password. Please try again."},
        {"too many failures",
         [] {
             // Five sign-ins to an account that does not exist each answer user-not-found. After
             // them, the page's own attempt for that email ends with the too-many-failures
             // message.
             for (int i = 0; i < 5; ++i) EXPECT_EQ(signInError("locked@example.com", "secret1"), "user-not-found");
         },
         "locked@example.com", "secret1",
         "Login failed: Access to this account has been temporarily disabled due to many failed login attempts. "
         "Try again later."},
        {"store out of reach",
         [this] {
             onStore("CREATE TRIGGER refuse_failures BEFORE INSERT ON failed_sign_ins BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                     "CREATE FUNCTION zorvanta.refuse() RETURNS trigger LANGUAGE plpgsql AS "
                     "$$BEGIN RAISE EXCEPTION 'refused' USING ERRCODE = '08006'; END$$; "
                     "CREATE TRIGGER refuse_failures BEFORE INSERT ON zorvanta.failed_sign_ins "
                     "FOR EACH ROW EXECUTE FUNCTION zorvanta.refuse();");
         },
         "someone@example.com", "secret1", "Network error. Check your internet connection."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        openLogin();
        fill(c.email, c.password);
        pressLogin();
        EXPECT_EQ(messageBarText(), c.message);
        EXPECT_EQ(navigator->top(), page);
        EXPECT_FALSE(busy());
        EXPECT_TRUE(on<QWidget>("loginButton")->isVisible());
        // A refusal keeps both typed texts in the fields, so the user can correct them.
        EXPECT_EQ(on<QLineEdit>("emailField")->text(), c.email);
        EXPECT_EQ(on<QLineEdit>("passwordField")->text(), c.password);
        EXPECT_FALSE(clients::Auth::instance().currentUser());
    }
    // Checked once after all cases: no refusal ever opened the home shell.
    EXPECT_FALSE(homeShown());
}

TEST_F(LoginScreenTest, TheGameStyleBarIsAFloatingDarkRedWarningForThreeSeconds) {
    openLogin();
    fill("nobody@example.com", "secret1");
    pressLogin();
    // Reads the options of the bar the window is currently hosting after the refused attempt.
    auto* bar = fw::MessageBarHost::of(window.get())->current();
    ASSERT_TRUE(bar);
    const auto& o = bar->options();
    EXPECT_TRUE(o.floating);
    EXPECT_EQ(o.radius, 10);
    EXPECT_EQ(o.margins, QMargins(10, 10, 10, 10));
    EXPECT_EQ(o.icon, "warning");
    EXPECT_EQ(o.iconColor, fw::colors::amber);
    EXPECT_EQ(o.gap, 10);
    EXPECT_EQ(o.textColor, fw::colors::white);
    EXPECT_EQ(o.duration, 3s);
}

TEST_F(LoginScreenTest, AnAdministratorTakesTheDashboardBranchNeverTheHomeShell) {
    // An administrator who also has a players' record.
    createPlayer("boss@example.com", "secret1", "Boss");
    signOut();
    cloud::Map record{{"email", Value("boss@example.com")}};
    storeDoc("admin", "a1", record);

    openLogin();
    fill(" boss@example.com ", "secret1");
    pressLogin();
    ASSERT_TRUE(clients::Auth::instance().currentUser());
    EXPECT_EQ(clients::Auth::instance().currentUser()->email, "boss@example.com");
    EXPECT_FALSE(homeShown());
    EXPECT_EQ(messageBarText(), "");
    // The dashboard appears some time after the sign-in itself, so the test waits for it instead
    // of checking at once.
    ASSERT_TRUE(settleUntil([&] { return dynamic_cast<app::AdminDashboard*>(navigator->top()) != nullptr; }));
    EXPECT_EQ(navigator->depth(), 1);  // the dashboard replaced the login page
}

TEST_F(LoginScreenTest, APlayerWithoutAUsableRecordStaysOnThePageSignedIn) {
    struct Case {
        const char* email;
        bool malformed;  // else missing
        const char* message;
    };
    // A missing users record, and one whose username is the number 7, each leave the user signed
    // in but still on the page with a bar message.
    const Case cases[] = {
        {"norecord@example.com", false, "No user found with this email."},
        {"badrecord@example.com", true, "An unexpected error occurred."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email);
        const auto user = runTask(clients::Auth::instance().createUserWithEmailAndPassword(c.email, "secret1"));
        if (c.malformed) {
            cloud::Map data{{"username", Value(7)}};
            storeDoc("users", user.uid, data);
        }
        signOut();
        openLogin();
        fill(c.email, "secret1");
        pressLogin();
        EXPECT_EQ(messageBarText(), c.message);
        EXPECT_EQ(navigator->top(), page);
        EXPECT_FALSE(busy());
        ASSERT_TRUE(clients::Auth::instance().currentUser());
        EXPECT_EQ(clients::Auth::instance().currentUser()->uid, user.uid);
    }
    EXPECT_FALSE(homeShown());
}

TEST_F(LoginScreenTest, AnAttemptThatEndsAfterThePageClosedShowsAndOpensNothing) {
    createPlayer("player@example.com", "secret1");
    signOut();
    // A second login page sits underneath, so popping the tested page leaves a known page on top.
    show(new app::LoginScreen);
    fw::Page* const beneath = navigator->top();
    struct Case {
        const char* password;
        bool signsIn;
    };
    for (const Case& c : {Case{"secret1", true}, Case{"wrong!!", false}}) {
        SCOPED_TRACE(c.password);
        openLogin();
        fill("player@example.com", c.password);
        click(on<QAbstractButton>("loginButton"));
        ASSERT_TRUE(busy());
        // The page is popped while its request is still in flight.
        navigator->pop();
        if (c.signsIn) {
            // The sign-in itself still completes.
            EXPECT_TRUE(settleUntil([] { return clients::Auth::instance().currentUser().has_value(); }));
        }
        // settle(300) gives any late answer time to arrive before the checks that it showed and
        // opened nothing.
        settle(300);
        EXPECT_EQ(messageBarText(), "");
        EXPECT_EQ(navigator->top(), beneath);
        EXPECT_FALSE(homeShown());
        // Signs out so that the next case starts signed out.
        signOut();
    }
}

TEST_F(LoginScreenTest, EnterInEitherFieldPressesLogin) {
    createPlayer("a@b.c", "secret1", "A");
    signOut();
    openLogin();
    fill("a@b.c", "wrong-password");
    // Return in the email field sends the wrong password. The wait for the page to go idle lets
    // the second Return, pressed in the password field, start a new attempt.
    QTest::keyClick(on<QLineEdit>("emailField"), Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return messageBarText() == "Incorrect password. Please try again."; }));
    settleUntil([&] { return !busy(); });
    fill("a@b.c", "secret1");
    QTest::keyClick(on<QLineEdit>("passwordField"), Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return homeShown(); }));
    EXPECT_TRUE(clients::Auth::instance().currentUser().has_value());
}

TEST_F(LoginScreenTest, TheEyeButtonFlipsThePasswordBetweenHiddenAndShown) {
    openLogin();
    auto* password = on<QLineEdit>("passwordField");
    auto* eye = on<QAbstractButton>("passwordToggle");
    // An open eye while the text is hidden, a struck-out one while it shows.
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(eye->property("iconName").toString(), "visibility");
    click(eye);
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(eye->property("iconName").toString(), "visibility_off");
    click(eye);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(eye->property("iconName").toString(), "visibility");
}

TEST_F(LoginScreenTest, RegisterNowPushesTheRegistrationPageOverTheLogin) {
    openLogin();
    click(on<QAbstractButton>("registerLink"));
    // Advances the test clock by 300 ms before the navigator's stack is checked.
    time->advance(300ms);
    EXPECT_TRUE(dynamic_cast<app::RegisterScreen*>(navigator->top()));
    ASSERT_EQ(navigator->depth(), 2);
    EXPECT_EQ(navigator->pages().first(), page);
}

TEST_F(LoginScreenTest, TheCardIsAtMost400WideCentredAndScrollsInALowWindow) {
    openLogin();
    auto* card = on<QWidget>("loginCard");
    EXPECT_EQ(card->width(), 400);
    // Integer halving of the two widths allows a difference of one pixel between the card's centre
    // and the page's centre.
    EXPECT_NEAR(card->mapTo(page, QPoint(0, 0)).x() + card->width() / 2, page->width() / 2, 1);

    window->resize(360, 300);
    navigator->setGeometry(window->rect());
    settle();
    EXPECT_EQ(card->width(), 324);  // 90 % of the width
    auto* scroll = page->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    // A positive scroll maximum shows that the card is taller than the 300-pixel-high window and
    // scrolls instead of being squeezed.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
}

// ---- the background ----

// What the page paints while it waits: ten times a second (not at every frame), a few
// specks' places on most ticks, the glow's area when its strength steps, and after any
// number of such ticks the window shows exactly what a whole redraw shows (no speck
// leaves a trail, no step of the glow is missed).
TEST_F(LoginScreenTest, TheMovingBackgroundRepaintsOnlyWhatChangedAndShowsTheWholePicture) {
    openLogin();
    // Records, for each paint of the page, the painted region's area as a share of the page's
    // area. For example, a 40 by 40 update on an 800 by 600 page is 1600 / 480000, about 0.0033.
    struct Areas : QObject {
        QWidget* page;
        std::vector<double> shares;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (o == page && e->type() == QEvent::Paint) {
                double area = 0;
                for (const QRect& r : static_cast<QPaintEvent*>(e)->region()) area += double(r.width()) * r.height();
                shares.push_back(area / (double(page->width()) * page->height()));
            }
            // Returning false lets every paint go through; the filter only measures.
            return false;
        }
    } areas;
    areas.page = page;
    // Near the glow's brightest point (t = 0.25, 5 s in), where its strength steps less
    // often than the timer ticks and most ticks move only the specks.
    for (int i = 0; i < 250; ++i) {
        time->advance(16ms);
        QCoreApplication::processEvents();
    }
    // Only the 200 ticks after the warm-up are measured: 200 times 16 ms is 3.2 s.
    page->installEventFilter(&areas);
    for (int i = 0; i < 200; ++i) {
        time->advance(16ms);
        QCoreApplication::processEvents();
    }
    page->removeEventFilter(&areas);
    // 3.2 s: the specks move on every tick, and nothing is drawn between ticks.
    ASSERT_GE(areas.shares.size(), 31u);
    // At ten repaints a second, 3.2 s gives about 32 paints; the range 31 to 33 allows one tick
    // either way.
    EXPECT_LE(areas.shares.size(), 33u);
    const auto small = std::count_if(areas.shares.begin(), areas.shares.end(), [](double share) { return share < 0.05; });
    // More than a quarter of the paints cover under 5% of the page, meaning those ticks touched
    // only the specks.
    EXPECT_GT(small, static_cast<long>(areas.shares.size() / 4));

    // shown is what the screen holds after all the partial repaints, and whole is a fresh full
    // render of the window. They must match pixel for pixel.
    const QImage shown = window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage whole = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), whole.size());
    int differing = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            if (shown.pixel(x, y) != whole.pixel(x, y)) ++differing;
    EXPECT_EQ(differing, 0);
}

// Paints one frame at value t onto a black 400 by 400 image, outside any widget.
QImage render(double t) {
    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    app::GamingBackgroundPainter(t).paint(p, image.size());
    return image;
}

TEST(GamingBackgroundPainter, RepaintsForANewValueOnlyAndItsGlowPulsesTwicePerCycle) {
    // shouldRepaint depends only on the value: equal values skip the repaint, while 0.3 against
    // 0.31 repaints.
    EXPECT_FALSE(app::GamingBackgroundPainter(0.3).shouldRepaint(app::GamingBackgroundPainter(0.3)));
    EXPECT_TRUE(app::GamingBackgroundPainter(0.3).shouldRepaint(app::GamingBackgroundPainter(0.31)));

    // Near the gradient's centre, the top middle of the circle's square (200, -40), off the grid lines.
    auto glowAt = [](double t) { return render(t).pixelColor(205, 15); };
    // The glow is dark at 0 and bright at 0.25, then 0.5 matches 0 and 0.75 matches 0.25. The glow
    // therefore completes two pulses over t from 0 to 1.
    const QColor dark = glowAt(0.0), bright = glowAt(0.25);
    EXPECT_GT(bright.blue(), dark.blue() + 20);
    EXPECT_GT(bright.red(), dark.red() + 20);
    EXPECT_NEAR(glowAt(0.5).blue(), dark.blue(), 1);
    EXPECT_NEAR(glowAt(0.75).blue(), bright.blue(), 1);
    // Outside the circle the glow never shows.
    EXPECT_EQ(render(0.25).pixelColor(5, 395), render(0.0).pixelColor(5, 395));
}

}  // namespace

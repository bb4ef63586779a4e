// The registration page through its widgets, on a temporary store behind the real plug-ins.

#include <QCheckBox>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

#include "accounts/login_screen.h"
#include "accounts/register_screen.h"
#include "app_test.h"
#include "auth_client.h"
#include "home/home_screen.h"
#include "colors.h"
#include "widgets/glow_label.h"
#include "widgets/paint_helpers.h"

namespace {

using namespace std::chrono_literals;
using cloud::Value;

class RegisterScreenTest : public AppTest {
protected:
    // The registration page under test; it stays null until openRegistration() runs or a test
    // shows its own page.
    app::RegisterScreen* page = nullptr;

    // The registration page over a login page, as the login's link opens it.
    void openRegistration() {
        // The login page goes first so that the registration page sits above it, as it does after
        // the login's link. The success test relies on this when it expects the login to stay
        // beneath the home shell at depth 2.
        show(new app::LoginScreen);
        page = show(new app::RegisterScreen);
    }
    template <class T>
    T* on(const char* name) {
        // Looks up a child of the registration page by object name. A missing widget is recorded
        // as a non-fatal failure that names it, and the call then returns null.
        T* widget = page->findChild<T*>(name);
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    // Types into the five fields in the order the form shows them. The texts go in exactly as
    // given, blanks included.
    void fill(const QString& username, const QString& email, const QString& phone, const QString& password, const QString& confirmation) {
        type(on<QLineEdit>("usernameField"), username);
        type(on<QLineEdit>("emailField"), email);
        type(on<QLineEdit>("phoneField"), phone);
        type(on<QLineEdit>("passwordField"), password);
        type(on<QLineEdit>("confirmPasswordField"), confirmation);
    }
    // These values pass every field check. The e-mail can be changed so that repeated
    // registrations in one test, or the taken-address case, use the address they need.
    void fillValid(const QString& email = "hero@example.com") { fill("Hero", email, "98765 43210", "secret1", "secret1"); }
    void tick(std::initializer_list<const char*> boxes) {
        // Each name is clicked once, which toggles that box. Ticking the same box twice therefore
        // leaves it unticked.
        for (const char* name : boxes) click(on<QCheckBox>(name));
    }
    void tickAll() { tick({"acceptPrivacy", "acceptTerms", "acceptRisk"}); }
    QString fieldMessage(const char* name) {
        auto* label = on<QLabel>(name);
        // A hidden label counts as no message, even if it still holds text from an earlier press.
        return label->isVisible() ? label->text() : QString();
    }
    // Busy means both a disabled start button and a visible progress indicator. Either one alone
    // does not count as an attempt in flight.
    bool loading() { return !on<QWidget>("startButton")->isEnabled() && on<QWidget>("startProgress")->isVisible(); }
    // Presses the main button and waits until the attempt has ended.
    void pressStart() {
        click(on<QAbstractButton>("startButton"));
        // Waits up to 15000 for the attempt to stop being busy. The settle() that follows lets any
        // bar or navigation queued at the end of the attempt take effect.
        settleUntil([&] { return !loading(); }, 15000);
        settle();
    }
    // Counts the "users" documents through elsewhere()'s database rather than the page's own
    // client, so only what really reached the store is counted.
    std::size_t storedPlayers() { return elsewhere().database().listCollection("users").size(); }
};

// The message bar text for a press with any of the three boxes unticked.
const char* const kAgreeFirst = "Please agree to all conditions to join the adventure!";

TEST_F(RegisterScreenTest, FieldChecksRunOnPressOnTheTypedTextsAndComeBeforeTheAgreement) {
    openRegistration();
    struct Case {
        const char* username;
        const char* email;
        const char* phone;
        const char* password;
        const char* confirmation;
        const char* messages[5];  // user name, e-mail, phone, password, confirmation
    };
    const char* const name = "Every hero needs a name";
    const char* const mail = "Enter a valid email for quest notifications";
    const char* const phone = "Enter your contact frequency";
    const char* const weak = "Password must be at least 6 characters strong";
    const char* const differ = "Passwords do not match. Try again!";
    const Case cases[] = {
        // The empty confirmation equals the empty password.
        {"", "", "", "", "", {name, mail, phone, weak, ""}},
        {"Hero", "hero.example.com", "1", "secret1", "secret1", {"", mail, "", "", ""}},
        {"Hero", "hero@example.com", "1", "12345", "12345", {"", "", "", weak, ""}},
        // Compared as typed: the trailing blank counts.
        {"Hero", "hero@example.com", "1", "secret1 ", "secret1", {"", "", "", "", differ}},
        // Any "@" will do; blanks are characters; any phone text passes.
        {"Hero", "a@", "x", "secret", "secret", {"", "", "", "", ""}},
        {"   ", "  hero@example.com  ", "?", "  1234", "  1234", {"", "", "", "", ""}},
    };
    // Object names of the error labels, in the same order as Case::messages.
    const char* const labels[] = {"usernameError", "emailError", "phoneError", "passwordError", "confirmPasswordError"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.username) + "|" + c.email + "|" + c.phone + "|" + c.password + "|" + c.confirmation);
        // Clears earlier bars so that messageBarText() reflects only this press.
        clearBars();
        fill(c.username, c.email, c.phone, c.password, c.confirmation);
        // A plain click rather than pressStart(): none of these cases may start an attempt, so
        // there is nothing to wait for.
        click(on<QAbstractButton>("startButton"));
        settle();
        bool allValid = true;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(fieldMessage(labels[i]), c.messages[i]) << labels[i];
            // allValid stays true only when all five expected messages are empty, which holds for
            // the last two cases.
            allValid = allValid && std::string(c.messages[i]).empty();
        }
        // No box is ticked: only a form that passed gets as far as the agreement.
        EXPECT_EQ(messageBarText(), allValid ? kAgreeFirst : "");
        EXPECT_FALSE(loading());
    }
    // With no box ticked, no case may create a record or sign anyone in.
    EXPECT_EQ(storedPlayers(), 0u);
    EXPECT_FALSE(clients::Auth::instance().currentUser());
}

TEST_F(RegisterScreenTest, EveryOneOfTheThreeBoxesIsNeeded) {
    openRegistration();
    fillValid();
    const char* const boxes[] = {"acceptPrivacy", "acceptTerms", "acceptRisk"};
    for (const char* left : boxes) {
        SCOPED_TRACE(left);
        // Sets every box except `left` with setChecked instead of clicking. The state is then
        // exact on each pass, whatever the previous pass left ticked.
        for (const char* box : boxes) on<QCheckBox>(box)->setChecked(box != left);
        clearBars();
        click(on<QAbstractButton>("startButton"));
        // Checked before settling, so the refusal must be immediate, with no busy state even for a
        // moment.
        EXPECT_FALSE(loading());
        settle();
        EXPECT_EQ(messageBarText(), kAgreeFirst);
        auto* bar = fw::MessageBarHost::of(window.get())->current();
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->options().background, fw::colors::red800);
        EXPECT_TRUE(bar->options().floating);
        EXPECT_EQ(bar->options().radius, 10);
        EXPECT_EQ(bar->options().duration, 4s);
    }
    EXPECT_EQ(storedPlayers(), 0u);
    EXPECT_FALSE(clients::Auth::instance().currentUser());
}

TEST_F(RegisterScreenTest, ASuccessStoresTheNewPlayerAndOpensTheHomeShellASecondLater) {
    openRegistration();
    fillValid();
    tickAll();
    click(on<QAbstractButton>("startButton"));
    // Checked at once after the click: a valid, agreed form enters the busy state synchronously.
    EXPECT_TRUE(loading());
    settleUntil([&] { return !loading(); }, 15000);

    EXPECT_EQ(messageBarText(), "Account created! Welcome to Zorvanta!");
    auto* bar = fw::MessageBarHost::of(window.get())->current();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->options().background, fw::colors::green);
    EXPECT_TRUE(bar->options().floating);
    EXPECT_EQ(bar->options().radius, 10);
    EXPECT_EQ(bar->options().duration, 4s);

    const auto user = clients::Auth::instance().currentUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->email, "hero@example.com");
    const auto doc = storedDoc("users", user->uid);
    ASSERT_TRUE(doc.exists);
    // 14 fields: the six zero amounts checked in the loop below plus the eight named fields after
    // it.
    EXPECT_EQ(doc.data.size(), 14u);
    for (const char* key : {"walletBalance", "betAmount", "depositRequest", "withdrawalRequest", "totalWinAmount", "totalLossAmount"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(doc.field(key));
        // Each amount must be stored as a double zero, not an integer zero.
        EXPECT_TRUE(doc.field(key)->isDouble());
        EXPECT_EQ(doc.field(key)->asNumber(), 0.0);
    }
    EXPECT_EQ(doc.field("userRole")->asText(), "user");
    EXPECT_EQ(doc.field("userId")->asText(), user->uid);
    EXPECT_EQ(doc.field("username")->asText(), "Hero");
    EXPECT_EQ(doc.field("email")->asText(), "hero@example.com");
    EXPECT_TRUE(doc.field("gameHistory")->asArray().empty());
    EXPECT_TRUE(doc.field("multiplierHistory")->asArray().empty());
    EXPECT_TRUE(doc.field("upiId")->isNull());
    EXPECT_TRUE(doc.field("profilePhotoBase64")->isNull());
    EXPECT_FALSE(doc.data.contains("phone"));  // the phone number is only asked for

    // The page waits a second with the button usable again, then gives way to the shell.
    EXPECT_TRUE(on<QWidget>("startButton")->isEnabled());
    EXPECT_EQ(navigator->top(), page);
    // 900 ms plus 100 ms: the shell must replace the page exactly when a full second has passed,
    // not before.
    time->advance(900ms);
    EXPECT_EQ(navigator->top(), page);
    time->advance(100ms);
    EXPECT_TRUE(dynamic_cast<app::HomeScreen*>(navigator->top()));
    // Depth 2 means the shell took the registration page's place above the login instead of being
    // pushed over it.
    ASSERT_EQ(navigator->depth(), 2);
    EXPECT_TRUE(dynamic_cast<app::LoginScreen*>(navigator->pages().first()));  // the login stays beneath
}

TEST_F(RegisterScreenTest, TheNameAddressAndPasswordAreSentTrimmed) {
    openRegistration();
    // The blanks-only name passes the field check, as the first test shows, but it is stored
    // empty. The e-mail loses its outer blanks. The password "secret1 " becomes "secret1", which
    // the sign-in below proves.
    fill("   ", "  new@example.com  ", "1", "secret1 ", "secret1 ");
    tickAll();
    pressStart();
    EXPECT_EQ(messageBarText(), "Account created! Welcome to Zorvanta!");
    const auto user = clients::Auth::instance().currentUser();
    ASSERT_TRUE(user);
    const auto doc = storedDoc("users", user->uid);
    EXPECT_EQ(doc.field("username")->asText(), "");
    EXPECT_EQ(doc.field("email")->asText(), "new@example.com");
    signOut();
    // Signing in with the trimmed password reaches the same account, so the trailing blank was
    // never part of it.
    runTask(clients::Auth::instance().signInWithEmailAndPassword("new@example.com", "secret1"));
    EXPECT_EQ(clients::Auth::instance().currentUser()->uid, user->uid);
}

TEST_F(RegisterScreenTest, TheSuccessTimerLeavesAClosedOrCoveredPageAlone) {
    struct Case {
        const char* what;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"closed", [this] { navigator->pop(); }},
        {"covered by the login it links to", [this] { click(on<QAbstractButton>("loginLink")); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The predicate keeps no page, so the whole stack is replaced by a fresh login with no
        // transition. Each pass starts from the same login-only stack.
        navigator->removeUntil(
            new app::LoginScreen, [](fw::Page*) { return false; }, fw::Transition::none());
        page = show(new app::RegisterScreen);
        // Each pass creates a real account, so each needs its own address: timer1@, then timer2@.
        fillValid(QString("timer%1@example.com").arg(++n));
        tickAll();
        pressStart();
        ASSERT_EQ(messageBarText(), "Account created! Welcome to Zorvanta!");
        // The page beneath is recorded so that the timer can be shown to leave the stack's bottom
        // alone as well as its top.
        fw::Page* const beneath = navigator->pages().first();

        c.leave();
        fw::Page* const top = navigator->top();
        EXPECT_NE(top, page);
        // 1500 ms is past the one-second delay that the success test measures.
        time->advance(1500ms);
        // Delivers pending deferred deletions, so a popped page is really destroyed before its
        // timer could fire.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(navigator->top(), top);
        EXPECT_EQ(navigator->pages().first(), beneath);
        EXPECT_FALSE(homeShown());
        // Clears the bar and the signed-in account so that the next pass starts like the first.
        clearBars();
        signOut();
    }
}

TEST_F(RegisterScreenTest, ARegistrationThatEndsAfterThePageClosedShowsAndOpensNothing) {
    openRegistration();
    fw::Page* const beneath = navigator->pages().first();
    fillValid();
    tickAll();
    click(on<QAbstractButton>("startButton"));
    // Asserted so that the pop below happens while the attempt is still in flight.
    ASSERT_TRUE(loading());
    navigator->pop();
    // The account and its record are still made.
    ASSERT_TRUE(settleUntil([&] { return storedPlayers() == 1u; }, 15000));
    // Gives the attempt's completion time to run on the now-closed page before the clock moves
    // past the success delay.
    settle(200);
    time->advance(1500ms);
    EXPECT_EQ(messageBarText(), "");
    EXPECT_EQ(navigator->top(), beneath);
    EXPECT_FALSE(homeShown());
}

TEST_F(RegisterScreenTest, AFailedRegistrationShowsTheQuestMessageAndLeavesTheAddressFree) {
    // The address is taken before the page opens, and the session is ended so that registration
    // starts signed out.
    createPlayer("taken@example.com", "secret1");
    signOut();
    openRegistration();

    // The service refuses an address in use.
    fillValid("taken@example.com");
    tickAll();
    pressStart();
    EXPECT_EQ(messageBarText(), "Quest failed! Character creation unsuccessful.");
    EXPECT_EQ(fw::MessageBarHost::of(window.get())->current()->options().background, fw::colors::red800);
    // The failed attempt keeps what was typed, so the player can correct one field and press
    // again.
    EXPECT_EQ(on<QLineEdit>("emailField")->text(), "taken@example.com");
    EXPECT_EQ(on<QLineEdit>("usernameField")->text(), "Hero");
    EXPECT_TRUE(on<QWidget>("startButton")->isEnabled());
    EXPECT_FALSE(clients::Auth::instance().currentUser());

    // The account is made but its record cannot be written: it is taken back.
    onStore(
        "CREATE TRIGGER refuse_players BEFORE INSERT ON documents WHEN NEW.collection = 'users' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
        "CREATE FUNCTION zorvanta.refuse() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RAISE EXCEPTION 'refused'; END$$; "
        "CREATE TRIGGER refuse_players BEFORE INSERT ON zorvanta.documents FOR EACH ROW "
        "WHEN (NEW.collection = 'users') EXECUTE FUNCTION zorvanta.refuse();");
    clearBars();
    // Only the address changes; the other fields and the ticked boxes stay from the first attempt.
    type(on<QLineEdit>("emailField"), "fresh@example.com");
    pressStart();
    EXPECT_EQ(messageBarText(), "Quest failed! Character creation unsuccessful.");
    EXPECT_FALSE(clients::Auth::instance().currentUser());
    EXPECT_EQ(storedPlayers(), 1u);  // only the earlier player's
    EXPECT_EQ(navigator->top(), page);
    time->advance(1500ms);
    EXPECT_FALSE(homeShown());

    // Once the store takes records again, the same address registers.
    onStore("DROP TRIGGER refuse_players;", "DROP TRIGGER refuse_players ON zorvanta.documents;");
    clearBars();
    // The form is unchanged since the refused attempt, so this press repeats it for the same
    // address.
    pressStart();
    EXPECT_EQ(messageBarText(), "Account created! Welcome to Zorvanta!");
    ASSERT_TRUE(clients::Auth::instance().currentUser());
    EXPECT_EQ(clients::Auth::instance().currentUser()->email, "fresh@example.com");
    EXPECT_TRUE(storedDoc("users", clients::Auth::instance().currentUser()->uid).exists);
}

TEST_F(RegisterScreenTest, ThePasswordTogglesShowAndHideTheirOwnField) {
    openRegistration();
    auto* password = on<QLineEdit>("passwordField");
    auto* confirmation = on<QLineEdit>("confirmPasswordField");
    auto* toggle = on<QAbstractButton>("passwordToggle");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(confirmation->echoMode(), QLineEdit::Password);
    // Crossed out while hidden, open while shown.
    EXPECT_EQ(toggle->property("iconName").toString(), "visibility_off");
    click(toggle);
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(toggle->property("iconName").toString(), "visibility");
    // Each toggle affects only its own field: the confirmation stays hidden while the password is
    // shown.
    EXPECT_EQ(confirmation->echoMode(), QLineEdit::Password);
    click(on<QAbstractButton>("confirmPasswordToggle"));
    EXPECT_EQ(confirmation->echoMode(), QLineEdit::Normal);
    click(toggle);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(on<QLineEdit>("usernameField")->echoMode(), QLineEdit::Normal);
}

TEST_F(RegisterScreenTest, TheLoginLinkPushesANewLoginPageThatFadesIn) {
    openRegistration();
    click(on<QAbstractButton>("loginLink"));
    EXPECT_TRUE(navigator->isTransitioning());
    // 499 ms plus 1 ms: the fade lasts exactly 500 ms.
    time->advance(499ms);
    EXPECT_TRUE(navigator->isTransitioning());
    time->advance(1ms);
    EXPECT_FALSE(navigator->isTransitioning());
    // Depth 3: the first login, the registration page, and the new login above it.
    ASSERT_EQ(navigator->depth(), 3);
    EXPECT_TRUE(dynamic_cast<app::LoginScreen*>(navigator->top()));
    EXPECT_EQ(navigator->pages().at(1), page);
}

// The title's glow comes from an image made once; it looks as the drop-shadow effect
// drew it on every paint, over a backdrop that varies under it.
TEST(GlowLabel, LooksAsTheDropShadowEffectDrewIt) {
    // Paints a diagonal gradient and, when it has a title, that GlowLabel's glow. The child label
    // then paints its text over both, so the glow lies between the backdrop and the text.
    struct Backdrop : QWidget {
        app::GlowLabel* title = nullptr;
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            QLinearGradient fill(0, 0, width(), height());
            fill.setColorAt(0, Qt::black);
            fill.setColorAt(1, QColor(0x67, 0x3A, 0xB7));
            p.fillRect(rect(), fill);
            if (title) title->paintGlow(p);
        }
    };
    // Gives both labels the same backdrop size, font, white text, centring and geometry, so their
    // grabs can be compared pixel by pixel.
    auto place = [](Backdrop& backdrop, QLabel* label) {
        backdrop.resize(520, 110);
        label->setParent(&backdrop);
        label->setFont(app::paint::font(26, QFont::Bold, 3));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(palette);
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(30, 35, 460, 40);
    };
    // `plain` has no label; it is the bare backdrop that the glow count compares against.
    Backdrop plain, before, after;
    plain.resize(520, 110);
    auto* old = new QLabel(QStringLiteral("CREATE YOUR ACCOUNT"));
    place(before, old);
    // A purple shadow with a blur of 20 and no offset spreads evenly around the text, which is the
    // glow that GlowLabel must reproduce.
    auto* effect = new QGraphicsDropShadowEffect;
    effect->setColor(fw::colors::purple);
    effect->setBlurRadius(20);
    effect->setOffset(0, 0);
    old->setGraphicsEffect(effect);
    after.title = new app::GlowLabel(QStringLiteral("CREATE YOUR ACCOUNT"), fw::colors::purple, 20);
    place(after, after.title);

    // All three grabs are converted to ARGB32 so that pixel() values compare directly.
    const QImage was = before.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage is = after.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage backdrop = plain.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(was.size(), is.size());
    int largest = 0, glowing = 0;
    for (int y = 0; y < was.height(); ++y)
        for (int x = 0; x < was.width(); ++x) {
            const QRgb a = was.pixel(x, y), b = is.pixel(x, y);
            // Keeps the largest difference in any single colour channel over the whole image.
            largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            // The glow reaches above and below the label's box.
            if ((y < 35 || y >= 75) && b != backdrop.pixel(x, y)) ++glowing;
        }
    EXPECT_LE(largest, 1);  // a rounding step where the text's edge lies over its glow
    // More than 1000 changed pixels outside the label's box shows that the glow reaches well
    // beyond it.
    EXPECT_GT(glowing, 1000);
}

}  // namespace

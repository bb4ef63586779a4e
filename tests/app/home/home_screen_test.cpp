// The home shell against a temporary store: loading the record, the tabs and the bottom
// bar, the exit question, and what it shows when the record cannot be loaded.

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>

#include "accounts/login_screen.h"
#include "app_test.h"
#include "auth_client.h"
#include "home/home_screen.h"
#include "home/image_slider.h"
#include "widgets/isolated_text.h"

namespace {

using namespace std::chrono_literals;

// Fixture for the home shell on the navigator; its helpers look parts up by object name and answer
// null or false while a part is not built, so tests can poll them during the load.
class HomeShellTest : public AppTest {
protected:
    // Pushed without settling, so that the read is still on its way.
    app::HomeScreen* openShell() {
        auto* shell = new app::HomeScreen;
        // No settle follows the push, so the read of the stored record has not ended when the
        // caller checks the loading state.
        navigator->push(shell, fw::Transition::none());
        return shell;
    }

    QStackedWidget* tabs() { return find<QStackedWidget>("shellTabs"); }
    // The tab stack exists only once the record has loaded, so it is looked up before its
    // visibility is asked.
    bool tabsShown() { return tabs() && tabs()->isVisible(); }
    bool loadingShown() {
        auto* loading = find<QWidget>("shellLoading");
        return loading && loading->isVisible();
    }
    bool failureShown() {
        auto* failure = find<QWidget>("shellFailure");
        return failure && failure->isVisible();
    }
    QAbstractButton* tab(const char* name) { return find<QAbstractButton>(name); }
    // Searched within the home tab: other tabs use some of the same names.
    QString label(const char* name) {
        auto* home = find<QWidget>("homeContent");
        auto* l = home ? home->findChild<QLabel*>(name) : nullptr;
        // Without a home tab, or without the label in it, the whole window is searched, which is
        // how the failure panel's labels are found.
        if (!l) l = find<QLabel>(name);
        // A missing label gives a text that names it, so a failed comparison shows which label was
        // absent instead of dereferencing null.
        return l ? l->text() : QStringLiteral("<no %1>").arg(name);
    }
    app::ImageSlider* slider() { return dynamic_cast<app::ImageSlider*>(find<QWidget>("imageSlider")); }

    // A signed-in player whose stored record has these values.
    app::UserModel storePlayer(double balance, int wins, int games) {
        app::UserModel user = createPlayer();
        user.walletBalance = balance;
        // Each entry is made from the list so far, so its running totals carry on; the first wins
        // entries pay 20 on a stake of 10 and the rest pay 0, e.g. 3 wins in 8 games.
        for (int i = 0; i < games; ++i)
            user.gameHistory.push_back(
                app::GameHistory::createNewEntry("g" + std::to_string(i), "WinGo", i < wins, user.gameHistory, 10, i < wins ? 20 : 0));
        // The record is written under the player's id in the users collection before the shell
        // opens, so the shell's read finds it.
        storeDoc("users", user.userId, user.toJson());
        return user;
    }

    void openExitQuestion() {
        // Escape on the window is what brings up the exit question.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        settle();
    }
    // The dialog on top; closed ones linger until their deletion comes round.
    QWidget* exitQuestion() {
        auto* layer = fw::DialogLayer::find(window.get());
        QWidget* box = layer ? layer->current() : nullptr;
        // Only a dialog named exitDialog counts; any other dialog on top, or none, gives null.
        return box && box->objectName() == "exitDialog" ? box : nullptr;
    }
    // Callable only while the exit question is open, since the dialog is dereferenced unchecked.
    QAbstractButton* exitButton(const char* name) { return exitQuestion()->findChild<QAbstractButton*>(name); }
};

TEST_F(HomeShellTest, ShowsTheIndicatorUntilTheRecordArrivesThenTheHomeTabWithItsValues) {
    storePlayer(1500, 3, 8);
    openShell();
    EXPECT_TRUE(loadingShown());
    // The bottom bar and its checked home tab are there during the load, while the tab stack is
    // not built yet.
    EXPECT_TRUE(find<QWidget>("progressIndicator")->isVisible());
    EXPECT_FALSE(tabs());
    EXPECT_TRUE(find<QWidget>("bottomBar")->isVisible());
    EXPECT_TRUE(tab("tabHome")->isChecked());

    ASSERT_TRUE(settleUntil([&] { return tabsShown(); }));
    EXPECT_FALSE(loadingShown());
    EXPECT_EQ(tabs()->count(), 5);
    EXPECT_EQ(tabs()->currentIndex(), 0);
    EXPECT_EQ(label("welcomeName"), "Welcome, " + app::isolated("Player One") + "!");
    // A balance of 1500 is shown with the rupee sign and two decimals.
    EXPECT_EQ(label("balanceAmount"), "₹1500.00");
    EXPECT_EQ(label("statTotalWins"), "3");
    // 3 wins in 8 games is 3 / 8 = 0.375, shown with one decimal as 37.5%.
    EXPECT_EQ(label("statWinRate"), "37.5%");

    QStringList labels;
    for (const char* name : {"tabHome", "tabGames", "tabWallet", "tabProfile", "tabHelp"}) labels << tab(name)->text();
    EXPECT_EQ(labels, QStringList({"Home", "Games", "Wallet", "Profile", "Help"}));
}

TEST_F(HomeShellTest, ATabPickedWhileLoadingIsMarkedAtOnceAndShownWhenTheRecordArrives) {
    storePlayer(10, 0, 0);
    openShell();
    // A tab tapped during the load is marked at once; when the record arrives the stack opens on
    // it, the wallet being index 2.
    click(tab("tabWallet"));
    EXPECT_TRUE(tab("tabWallet")->isChecked());
    EXPECT_FALSE(tab("tabHome")->isChecked());
    EXPECT_TRUE(loadingShown());

    ASSERT_TRUE(settleUntil([&] { return tabsShown(); }));
    EXPECT_EQ(tabs()->currentIndex(), 2);
    EXPECT_TRUE(tab("tabWallet")->isChecked());
    EXPECT_FALSE(find<QWidget>("homeContent")->isVisible());
}

TEST_F(HomeShellTest, TabsKeepTheirStateWhileOthersAreShownAndNothingIsReadAgain) {
    const app::UserModel user = storePlayer(250, 0, 0);
    openShell();
    ASSERT_TRUE(settleUntil([&] { return tabsShown(); }));
    QPointer<QWidget> home = find<QWidget>("homeContent");
    QPointer<app::ImageSlider> pictures = slider();
    ASSERT_TRUE(home && pictures);

    // Five seconds plus 350 ms takes the slider past the end of its first turn, onto the page at
    // index 1.
    time->advance(5000ms + 350ms);
    EXPECT_EQ(pictures->currentPage(), 1);

    click(tab("tabGames"));
    EXPECT_EQ(tabs()->currentIndex(), 1);
    EXPECT_FALSE(home->isVisible());
    auto* categories = find<QTabBar>("categoryTabs");
    QTest::mouseClick(categories, Qt::LeftButton, {}, categories->tabRect(3).center());
    // The slider goes on turning unseen; a change of the stored balance is not picked up.
    time->advance(5000ms);
    app::UserModel changed = user;
    changed.walletBalance = 9999;
    // The stored balance is changed behind the shell; the home tab must still show 250, so the
    // record is read only once.
    storeDoc("users", user.userId, changed.toJson());

    click(tab("tabHome"));
    settle();
    // The QPointers prove the same widget objects survive the tab change, so the home tab was kept
    // and not rebuilt.
    EXPECT_EQ(find<QWidget>("homeContent"), home.data());
    EXPECT_EQ(slider(), pictures.data());
    // Page 2 after another five seconds shows the slider went on turning while hidden.
    EXPECT_EQ(pictures->currentPage(), 2);
    EXPECT_EQ(label("balanceAmount"), "₹250.00");

    click(tab("tabGames"));
    // The category chosen on the games tab before switching away is still selected.
    EXPECT_EQ(categories->currentIndex(), 3);
}

TEST_F(HomeShellTest, TheExitQuestionLeavesTheShellAsItWasUnlessThePlayerChoosesExit) {
    storePlayer(0, 0, 0);
    // A plain page under the shell gives the navigator something to show once Exit closes the
    // shell.
    auto* below = show(new fw::Page);
    auto* shell = openShell();
    ASSERT_TRUE(settleUntil([&] { return tabsShown(); }));
    click(tab("tabGames"));
    auto* layer = fw::DialogLayer::find(window.get());

    openExitQuestion();
    ASSERT_TRUE(exitQuestion() && exitQuestion()->isVisible());
    QStringList texts;
    for (auto* l : exitQuestion()->findChildren<QLabel*>()) texts << l->text();
    EXPECT_EQ(texts, QStringList({"Exit Application", "Do you want to exit the app?"}));
    EXPECT_EQ(exitButton("exitCancel")->text(), "Cancel");
    EXPECT_EQ(exitButton("exitConfirm")->text(), "Exit");

    // "Cancel", and a tap beside the dialog.
    click(exitButton("exitCancel"));
    settle();
    EXPECT_FALSE(layer->isOpen());
    openExitQuestion();
    ASSERT_TRUE(exitQuestion());
    // A click at (5, 5) on the dialog's parent lands beside the box and closes it as Cancel does.
    QTest::mouseClick(exitQuestion()->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    EXPECT_FALSE(layer->isOpen());
    EXPECT_FALSE(shell->isClosed());
    EXPECT_EQ(navigator->top(), shell);
    // Neither way out touches the shell: it stays on top with the games tab, index 1, still
    // chosen.
    EXPECT_EQ(tabs()->currentIndex(), 1);
    EXPECT_TRUE(window->isVisible());

    openExitQuestion();
    ASSERT_TRUE(exitQuestion());
    click(exitButton("exitConfirm"));
    settle();
    EXPECT_FALSE(layer->isOpen());
    // Exit hides the window and closes the shell, leaving the page below on top.
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(shell->isClosed());
    EXPECT_EQ(navigator->top(), below);
}

TEST_F(HomeShellTest, ALoadEndingAfterTheShellHasClosedChangesNothing) {
    storePlayer(0, 0, 0);
    // Stderr is captured to prove that a load ending after its shell is gone prints nothing.
    testing::internal::CaptureStderr();

    // Closed and deleted at once, and closed but not yet deleted.
    QPointer<app::HomeScreen> deleted = openShell();
    navigator->replace(new fw::Page, fw::Transition::none());
    // Delivering deferred deletions at once deletes the first shell while its read is pending; the
    // QPointer then reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(deleted);
    QPointer<app::HomeScreen> closed = openShell();
    navigator->replace(new fw::Page, fw::Transition::none());
    // The second shell is replaced but not deleted, and 500 ms of settling lets its read end; it
    // must build no tabs and show no failure.
    settle(500);

    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(closed);
    EXPECT_TRUE(closed->isClosed());
    EXPECT_FALSE(closed->findChild<QWidget*>("shellTabs"));
    // isVisibleTo(closed) asks whether the panel would show inside the shell, apart from the shell
    // itself being hidden.
    EXPECT_FALSE(closed->findChild<QWidget*>("shellFailure")->isVisibleTo(closed));
}

// Why the record could not be loaded, shown in place of a spinner that would never end.
struct FailureCase {
    // Names the test instance.
    const char* name;
    // Picks how the case is set up before the shell opens.
    enum { NoUser, NoDocument, Malformed } kind;
    // The shown reason must start with this text.
    const char* reasonStart;
    // Whether the reason is also printed to stderr.
    bool printed;
};

class HomeShellFailureTest : public HomeShellTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HomeShellFailureTest, SaysWhyAndOffersAnotherTryAndTheWayBackToTheLogin) {
    const FailureCase& c = GetParam();
    // NoDocument creates and signs in an account but stores no record; NoUser does nothing, so no
    // one is signed in.
    if (c.kind == FailureCase::NoDocument) runTask(clients::Auth::instance().createUserWithEmailAndPassword("lost@example.com", "secret1"));
    if (c.kind == FailureCase::Malformed) {
        const app::UserModel user = createPlayer();
        cloud::Map broken = user.toJson();
        // The username is stored as the integer 7, which the record reader refuses.
        broken.set("username", cloud::Value(std::int64_t{7}));
        storeDoc("users", user.userId, broken);
    }

    testing::internal::CaptureStderr();
    openShell();
    ASSERT_TRUE(settleUntil([&] { return failureShown(); }));
    const std::string printed = testing::internal::GetCapturedStderr();

    EXPECT_FALSE(loadingShown());
    EXPECT_FALSE(tabs());
    const QString reason = label("failureReason");
    EXPECT_TRUE(reason.startsWith(c.reasonStart)) << reason.toStdString();
    // Only the malformed case prints: the prefix, then the very reason shown, then a newline.
    EXPECT_EQ(printed, c.printed ? "Error loading user data: " + reason.toStdString() + "\n" : std::string());
    EXPECT_EQ(find<QAbstractButton>("retryButton")->text(), "Try again");
    EXPECT_EQ(find<QAbstractButton>("backToLoginButton")->text(), "Back to login");

    // The bar still marks what is tapped.
    click(tab("tabProfile"));
    EXPECT_TRUE(tab("tabProfile")->isChecked());

    // Another try fails the same way until something changes.
    click(find<QAbstractButton>("retryButton"));
    // Right after the tap either the indicator or, if the read already failed, the panel is up;
    // both are accepted.
    EXPECT_TRUE(loadingShown() || failureShown());
    ASSERT_TRUE(settleUntil([&] { return failureShown(); }));
    EXPECT_EQ(label("failureReason"), reason);
}

// The empty prefix leaves each instance named by its case's name alone.
INSTANTIATE_TEST_SUITE_P(, HomeShellFailureTest,
                         ::testing::Values(FailureCase{"NoSignedInPlayer", FailureCase::NoUser, "No player is signed in.", false},
                                           FailureCase{"NoDocument", FailureCase::NoDocument, "No player record was found for this account",
                                                       false},
                                           FailureCase{"MalformedRecord", FailureCase::Malformed, "Malformed record: username", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HomeShellTest, TryAgainLoadsTheRecordOnceItExists) {
    const clients::User account = runTask(clients::Auth::instance().createUserWithEmailAndPassword("late@example.com", "secret1"));
    openShell();
    // The account exists but its record does not, so the first load fails.
    ASSERT_TRUE(settleUntil([&] { return failureShown(); }));

    app::UserModel user;
    user.userId = account.uid;
    user.username = "Late Comer";
    user.email = account.email;
    user.walletBalance = 42;
    storeDoc("users", account.uid, user.toJson());
    click(find<QAbstractButton>("retryButton"));
    // The retry shows the indicator before the new read ends.
    EXPECT_TRUE(loadingShown());
    ASSERT_TRUE(settleUntil([&] { return tabsShown(); }));
    EXPECT_EQ(label("welcomeName"), "Welcome, " + app::isolated("Late Comer") + "!");
    EXPECT_EQ(label("balanceAmount"), "₹42.00");
}

TEST_F(HomeShellTest, BackToLoginSignsOutAndPutsTheLoginInPlaceOfTheShell) {
    runTask(clients::Auth::instance().createUserWithEmailAndPassword("lost@example.com", "secret1"));
    auto* shell = openShell();
    ASSERT_TRUE(settleUntil([&] { return failureShown(); }));

    click(find<QAbstractButton>("backToLoginButton"));
    // Back to login signs out and puts the login screen in the shell's place, so the depth stays
    // 1.
    ASSERT_TRUE(settleUntil([&] { return dynamic_cast<app::LoginScreen*>(navigator->top()) != nullptr; }));
    EXPECT_FALSE(clients::Auth::instance().currentUser());
    EXPECT_TRUE(shell->isClosed());
    EXPECT_EQ(navigator->depth(), 1);
}

}  // namespace

// The profile tab: the figures and lists it draws from the player's document, the saved
// edits and picture, deleting the amounts, the failures of its load and the log-out.

#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "accounts/login_screen.h"
#include "app_test.h"
#include "database_plugin.h"
#include "file_selector_plugin.h"
#include "profile/profile_history.h"
#include "profile/profile_screen.h"
#include "widgets/isolated_text.h"

using app::ProfileHistoryModel;
using cloud::Array;
using cloud::Map;
using cloud::Value;

namespace {

// Drives the profile tab inside a page of its own and checks what it reads from and writes to the
// signed-in player's users document. game builds one history entry with a fixed id and a null
// multiplier unless one is given. Tests write the document with createPlayer or createPlayerWith,
// open the tab with openProfile, press buttons found by object name, and then compare labels, list
// rows and the document read back through stored. Test handlers replace the file dialog channel
// and, in some tests, the database channel; they hold or fail calls so the waiting, failure and
// retry states can be seen. barAfter waits for both a bar and the scroll body, because an action
// may hide the body while it runs.
Value game(const char* type, bool win, double bet, double result, const char* when, Value multiplier = Value()) {
    return Value(Map{{"gameId", Value("g")},
                     {"gameType", Value(type)},
                     {"betAmount", Value(bet)},
                     {"resultAmount", Value(result)},
                     {"timestamp", Value(when)},
                     {"isWin", Value(win)},
                     {"multiplier", multiplier}});
}

// The smallest PNG: one transparent pixel.
const QByteArray kPng =
    QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==");

class ProfileTest : public AppTest {
protected:
    // Set by each test that signs a player in. stored and the document writes use its userId.
    app::UserModel player;
    // Counts file dialog calls, including cancelled and failed ones, because the handler
    // increments it before answering.
    int picks = 0;

    void createPlayerWith(Map data) {
        player = createPlayer();
        writeElsewhere("users", player.userId, std::move(data));  // the role too, as only the dashboard writes it
    }
    // The system's file dialog, answering with `reply` (null: cancelled) or failing.
    void pickerAnswers(std::optional<QByteArray> file, bool fail = false) {
        // Replacing the handler between presses lets a test move from a cancelled pick to a failed
        // one.
        messenger.setMethodHandler(
            plugins::kFileSelectorChannel, [this, file, fail](const std::string&, const Value&, engine::MethodResult result) {
                ++picks;
                if (fail) return result.error("internal", "dialog failed");
                // A null success is a cancel: no file and no error.
                if (!file) return result.success(Value());
                // The file comes back as a name plus raw bytes. The picture tests expect the
                // stored value to be these bytes in base64.
                result.success(Value(Map{{"name", Value("me.png")}, {"bytes", Value(cloud::Bytes{file->toStdString()})}}));
            });
    }
    // The tab inside a page of its own, the way the home shell holds it.
    app::ProfileScreen* openProfile(bool waitForLoad = true) {
        auto* page = new fw::Page;
        page->setObjectName("shellStandIn");
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* profile = new app::ProfileScreen;
        layout->addWidget(profile);
        show(page);
        // With waitForLoad false, the caller can act while the load is still running. The wait's
        // result is ignored, so a body that never appears does not stop the test here.
        if (waitForLoad) settleUntil([&] { return find<QWidget>("profileScroll")->isVisible(); });
        return profile;
    }
    QString text(const char* name) { return find<QLabel>(name)->text(); }
    QToolButton* tool(const char* name) { return find<QToolButton>(name); }
    QPushButton* button(const char* name) { return find<QPushButton>(name); }
    // Waits for the action's bar and for the body to come back.
    QString barAfter(const std::function<void()>& act) {
        clearBars();
        act();
        // Both conditions are needed, because the bar can arrive before the body is shown again.
        settleUntil([&] { return !messageBarText().isEmpty() && find<QWidget>("profileScroll")->isVisible(); });
        return messageBarText();
    }
    const Value* stored(const char* key) {
        // The document is read again on each call and kept in last, so the returned pointer comes
        // from a snapshot that lives until the next call.
        last = storedDoc("users", player.userId);
        return last.field(key);
    }
    // Tabs: 0 is the profile form, 1 the history list, 2 the statistics.
    void openTab(int index) { find<QTabBar>("profileTabs")->setCurrentIndex(index); }
    std::vector<QString> historyColumn(int role) {
        const QAbstractItemModel* m = find<QListView>("historyList")->model();
        std::vector<QString> out;
        // Reads one role of every row, in the list's order, as text.
        for (int i = 0; i < m->rowCount(); ++i) out.push_back(m->index(i, 0).data(role).toString());
        return out;
    }
    cloud::DocumentSnapshot last;
    // Checks shared by both failed-load tests, defined below.
    void expectEmptyProfileAfter(const QString& bar);
};

TEST_F(ProfileTest, ShowsTheFiguresAndListsFromTheDocument) {
    // Integers where doubles are expected (the number rule), three wins in eight games, stored
    // oldest first with one entry out of place.
    createPlayerWith(
        {{"walletBalance", Value(1250)},
         {"totalWinAmount", Value(420)},
         {"totalLossAmount", Value(35.5)},
         {"userRole", Value("admin")},
         {"upiId", Value("me@upi")},
         {"gameHistory",
          Value(Array{game("aviator", true, 50, 150, "2025-03-01T10:00:00.000", Value(3.0)),
                      game("WinGo", false, 10, 0, "2025-03-05T14:07:59.000"),
                      game("Spin Wheel", true, 20, 12.5, "2025-03-02T10:00:00.000", Value(2.456)),
                      game("WinGo", false, 10, 0, "2025-02-01T09:00:00.000"), game("WinGo", false, 10, 0, "2025-02-02T09:00:00.000"),
                      game("WinGo", false, 10, 0, "2025-02-03T09:00:00.000"), game("WinGo", false, 10, 0, "2025-02-04T09:00:00.000"),
                      game("Color Prediction", true, 100, 200, "2025-01-01T08:00:00.000")})}});
    openProfile();
    // The username comes from the account createPlayer made and is passed through isolated before
    // display, so the expected text is built the same way.
    EXPECT_EQ(text("usernameLabel"), app::isolated("Player One"));
    // Role "admin" gives this badge; the failed-load page shows PRO PLAYER instead.
    EXPECT_EQ(text("roleBadge"), "ADMIN PLAYER");
    EXPECT_EQ(text("winsValue"), "3");
    // The integer 1250 is read as a number and shown with two decimals.
    EXPECT_EQ(text("balanceValue"), "₹1250.00");
    // 3 wins in 8 games: 3 / 8 = 0.375, shown as 37.5%.
    EXPECT_EQ(text("winRateValue"), "37.5%");
    EXPECT_EQ(find<QLineEdit>("emailField")->text(), "player@example.com");
    EXPECT_EQ(find<QLineEdit>("upiIdField")->text(), "me@upi");
    // Outside edit mode the address cannot be typed into.
    EXPECT_TRUE(find<QLineEdit>("emailField")->isReadOnly());
    EXPECT_EQ(text("totalWinAmountValue"), "₹420.00");
    EXPECT_EQ(text("totalLossAmountValue"), "₹35.50");

    openTab(1);
    EXPECT_TRUE(find<QListView>("historyList")->isVisible());
    // Rows are sorted newest first by timestamp, whatever the stored order: 5 March comes first
    // although it is stored second. Dates show as day/month/year.
    EXPECT_EQ(historyColumn(ProfileHistoryModel::DateRole),
              (std::vector<QString>{"05/03/2025 14:07", "02/03/2025 10:00", "01/03/2025 10:00", "04/02/2025 09:00", "03/02/2025 09:00",
                                    "02/02/2025 09:00", "01/02/2025 09:00", "01/01/2025 08:00"}));
    const auto amounts = historyColumn(ProfileHistoryModel::AmountRole);
    EXPECT_EQ(amounts[0], "-₹10.0");  // a loss shows the stake
    EXPECT_EQ(amounts[1], "+₹12.5");  // a win its gross payout
    EXPECT_EQ(amounts[2], "+₹150.0");
    const auto tags = historyColumn(ProfileHistoryModel::MultiplierRole);
    // An entry with no multiplier has an empty tag.
    EXPECT_EQ(tags[0], "");
    // 2.456 is rounded to one decimal, giving x2.5.
    EXPECT_EQ(tags[1], "x2.5");
    // The game type is shown in upper case.
    EXPECT_EQ(historyColumn(ProfileHistoryModel::TitleRole)[1], "SPIN WHEEL");

    openTab(2);
    EXPECT_EQ(text("statGamesPlayed"), "8");
    EXPECT_EQ(text("statWins"), "3");
    EXPECT_EQ(text("statLosses"), "5");
    EXPECT_EQ(text("statWinRate"), "37.5%");
    // The largest resultAmount among the wins: 200 beats 150 and 12.5.
    EXPECT_EQ(text("statHighestWin"), "₹200.00");
    // This comes from the stored totalWinAmount, not from summing the results (150 + 12.5 + 200 =
    // 362.5).
    EXPECT_EQ(text("statTotalWinAmount"), "₹420.00");
    EXPECT_EQ(text("statTotalLossAmount"), "₹35.50");
    // The highest multiplier, 3.0, beats 2.456.
    EXPECT_EQ(text("statHighestMultiplier"), "x3.0");
    EXPECT_TRUE(find<QLabel>("statHighestMultiplier")->isVisible());
}

// Enough rows for the list's own vertical bar, which takes width from the rows: they
// still fit, with no bar across, also after the window narrows.
TEST_F(ProfileTest, TheHistoryRowsFitTheListsWidthWithoutASidewaysBar) {
    Array history;
    // Alternating wins and losses, each with a multiplier, so every row carries both an amount and
    // a tag.
    for (int i = 0; i < 12; ++i) history.push_back(game("WinGo", i % 2 == 0, 10, 20, "2025-03-01T10:00:00.000", Value(2.5)));
    createPlayerWith({{"gameHistory", Value(history)}});
    openProfile();
    openTab(1);
    auto* list = find<QListView>("historyList");
    // Checked at two widths, so the rows must also fit again after the window narrows.
    for (int width : {1280, 700}) {
        window->resize(width, 720);
        // The navigator is resized by hand to the window's new rect.
        navigator->setGeometry(window->rect());
        settle();
        // Twelve rows must be enough to show the vertical bar; otherwise the width check would
        // prove nothing.
        ASSERT_TRUE(list->verticalScrollBar()->isVisible()) << width;
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible()) << width;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QRect box = list->visualRect(list->model()->index(row, 0));
            EXPECT_GE(box.left(), 0) << width;
            // Each row's right edge stays inside the viewport, whose width already leaves out the
            // vertical bar.
            EXPECT_LE(box.right(), list->viewport()->width() - 1) << width << " row " << row;
        }
    }
}

TEST_F(ProfileTest, WithoutWinsOrMultipliersTheHighestRowsFallBack) {
    // A stored 0.0 multiplier and a missing one both count as no multiplier.
    createPlayerWith({{"gameHistory", Value(Array{game("WinGo", false, 10, 0, "2025-03-05T14:07:00.000", Value(0.0)),
                                                  game("WinGo", false, 10, 0, "2025-03-06T14:07:00.000")})}});
    openProfile();
    openTab(2);
    // With no wins, the highest win falls back to zero.
    EXPECT_EQ(text("statHighestWin"), "₹0.00");
    // With no positive multiplier, the highest-multiplier row is hidden.
    EXPECT_FALSE(find<QLabel>("statHighestMultiplier")->isVisible());
    // 0 wins in 2 games gives 0.0%, still shown with one decimal.
    EXPECT_EQ(text("winRateValue"), "0.0%");
}

// What a failed load leaves: the page without a profile.
void ProfileTest::expectEmptyProfileAfter(const QString& bar) {
    openProfile();
    settleUntil([&] { return !messageBarText().isEmpty(); });
    ASSERT_EQ(messageBarText(), bar);
    EXPECT_EQ(fw::MessageBarHost::of(window.get())->current()->options().background, fw::colors::redAccent);
    // The page's defaults: name "Player", badge PRO PLAYER, and every figure at zero.
    EXPECT_EQ(text("usernameLabel"), "Player");
    EXPECT_EQ(text("roleBadge"), "PRO PLAYER");
    EXPECT_EQ(text("winsValue"), "0");
    EXPECT_EQ(text("balanceValue"), "₹0.00");
    EXPECT_EQ(text("winRateValue"), "0.0%");
    EXPECT_EQ(text("totalWinAmountValue"), "₹0.00");
    // With no profile and no picture, there is nothing to remove.
    EXPECT_FALSE(button("removePhotoButton")->isVisible());
    openTab(1);
    EXPECT_TRUE(find<QWidget>("historyEmpty")->isVisible());
    openTab(2);
    EXPECT_TRUE(find<QWidget>("statsEmpty")->isVisible());
    // Without a profile DELETE ALL AMOUNTS asks nothing and the check mark saves nothing.
    openTab(0);
    click(button("deleteAmountsButton"));
    click(tool("editButton"));
    clearBars();
    click(tool("saveButton"));
    settle();
    // Neither a confirm dialog nor a bar follows.
    EXPECT_FALSE(fw::DialogLayer::of(window.get())->isOpen());
    EXPECT_TRUE(messageBarText().isEmpty());
}

// Nobody is signed in.
TEST_F(ProfileTest, WithoutAnAccountTheLoadFails) { expectEmptyProfileAfter("Error loading profile: Exception: No user logged in"); }

TEST_F(ProfileTest, WithoutADocumentTheLoadFails) {
    player = createPlayer();
    // The account exists, but its document does not.
    runTask(clients::Database::instance().collection("users").doc(player.userId).remove());
    expectEmptyProfileAfter("Error loading profile: Exception: User profile not found");
}

TEST_F(ProfileTest, SavesTheTextsAsTypedAndAnEmptyUpiAsNull) {
    createPlayerWith({{"upiId", Value("old@upi")}});
    openProfile();
    EXPECT_FALSE(tool("saveButton")->isVisible());
    click(tool("editButton"));
    EXPECT_TRUE(tool("saveButton")->isVisible());
    EXPECT_FALSE(find<QLineEdit>("emailField")->isReadOnly());
    // The surrounding spaces are kept, because the name is stored untrimmed.
    type(find<QLineEdit>("usernameField"), "  Ace  ");
    type(find<QLineEdit>("emailField"), "new@example.com");
    // An empty UPI field is written as null, not as an empty string.
    type(find<QLineEdit>("upiIdField"), "");
    ASSERT_EQ(barAfter([&] { click(tool("saveButton")); }), "Profile updated successfully! 🎮");
    EXPECT_EQ(fw::MessageBarHost::of(window.get())->current()->options().background, fw::colors::greenAccent700);

    EXPECT_EQ(stored("username")->asText(), "  Ace  ");
    EXPECT_EQ(stored("email")->asText(), "new@example.com");
    EXPECT_TRUE(stored("upiId")->isNull());
    EXPECT_TRUE(stored("profilePhotoBase64")->isNull());  // no picture chosen: not touched
    EXPECT_FALSE(tool("saveButton")->isVisible());        // edit mode ends
    EXPECT_EQ(text("usernameLabel"), app::isolated("  Ace  "));
    EXPECT_TRUE(find<QLineEdit>("emailField")->isReadOnly());

    // The account still signs in with its own address.
    signOut();
    // Changing the stored email does not change the sign-in address: the old address and its
    // password still work.
    EXPECT_NO_THROW(runTask(clients::Auth::instance().signInWithEmailAndPassword("player@example.com", "secret1")));
}

TEST_F(ProfileTest, AChosenPictureShowsAtOnceAndIsStoredOnSave) {
    player = createPlayer();
    pickerAnswers(kPng);
    openProfile();
    click(find<QAbstractButton>("profilePhoto"));  // outside edit mode a tap does nothing
    settle();
    // The dialog was never asked.
    EXPECT_EQ(picks, 0);
    EXPECT_FALSE(button("removePhotoButton")->isVisible());

    click(tool("editButton"));
    click(find<QAbstractButton>("profilePhoto"));
    // The remove button appears as soon as a picture is chosen, before any save.
    settleUntil([&] { return button("removePhotoButton")->isVisible(); });
    EXPECT_EQ(picks, 1);
    EXPECT_TRUE(stored("profilePhotoBase64")->isNull());  // nothing stored before the save
    EXPECT_TRUE(button("removePhotoButton")->isEnabled());

    EXPECT_EQ(barAfter([&] { click(tool("saveButton")); }), "Profile updated successfully! 🎮");
    // The picked bytes are stored as base64.
    EXPECT_EQ(stored("profilePhotoBase64")->asText(), kPng.toBase64().toStdString());
    EXPECT_FALSE(button("removePhotoButton")->isEnabled());  // edit mode is over
}

TEST_F(ProfileTest, ACancelledOrFailedPickKeepsThePicture) {
    player = createPlayer();
    openProfile();
    click(tool("editButton"));
    pickerAnswers(std::nullopt);
    click(find<QAbstractButton>("profilePhoto"));
    // Waits for the dialog call, then settles once more so any effect of the cancel can show.
    settleUntil([&] { return picks == 1; });
    settle();
    EXPECT_FALSE(button("removePhotoButton")->isVisible());
    EXPECT_TRUE(messageBarText().isEmpty());

    pickerAnswers(std::nullopt, true);
    // The dialog's message follows the 'Error selecting image: ' prefix.
    EXPECT_EQ(barAfter([&] { click(find<QAbstractButton>("profilePhoto")); }), "Error selecting image: dialog failed");
}

TEST_F(ProfileTest, RemovingAnUnsavedPictureStillWritesNull) {
    player = createPlayer();
    pickerAnswers(kPng);
    openProfile();
    click(tool("editButton"));
    click(find<QAbstractButton>("profilePhoto"));
    settleUntil([&] { return button("removePhotoButton")->isVisible(); });
    // Changed behind the page's back, to see the removal's own write.
    Map elsewhere{{"profilePhotoBase64", Value(kPng.toBase64().toStdString())}};
    runTask(clients::Database::instance().collection("users").doc(player.userId).update(std::move(elsewhere)));

    // The removal writes null at once, without a save, and replaces the value written elsewhere.
    EXPECT_EQ(barAfter([&] { click(button("removePhotoButton")); }), "Profile image removed");
    EXPECT_TRUE(stored("profilePhotoBase64")->isNull());
    EXPECT_FALSE(button("removePhotoButton")->isVisible());  // the chosen file is gone too
    // A later save writes no picture.
    barAfter([&] { click(tool("saveButton")); });
    EXPECT_TRUE(stored("profilePhotoBase64")->isNull());
}

TEST_F(ProfileTest, ASaveThatFailsKeepsEditMode) {
    player = createPlayer();
    pickerAnswers(kPng);
    openProfile();
    click(tool("editButton"));
    click(find<QAbstractButton>("profilePhoto"));
    settleUntil([&] { return button("removePhotoButton")->isVisible(); });
    // Removing the document makes the save's update fail.
    runTask(clients::Database::instance().collection("users").doc(player.userId).remove());
    const QString bar = barAfter([&] { click(tool("saveButton")); });
    EXPECT_TRUE(bar.startsWith("Failed to update profile: ")) << bar.toStdString();
    // A non-empty reason follows the prefix.
    EXPECT_GT(bar.size(), QString("Failed to update profile: ").size());
    // The check mark stays shown and usable, so the user can retry.
    EXPECT_TRUE(tool("saveButton")->isVisible());
    EXPECT_TRUE(tool("saveButton")->isEnabled());
}

// One save at a time: while its write is on the way the check mark waits, and a press
// writes nothing more; the answer (here a failure) lets it go again.
TEST_F(ProfileTest, WhileASaveIsWrittenTheCheckMarkWaits) {
    player = createPlayer();
    openProfile();
    click(tool("editButton"));
    std::vector<engine::MethodResult> writes;
    // Database calls are held without an answer, the save's write among them.
    messenger.setMethodHandler(plugins::kDatabaseChannel,
                               [&](const std::string&, const Value&, engine::MethodResult result) { writes.push_back(result); });
    click(tool("saveButton"));
    ASSERT_TRUE(settleUntil([&] { return writes.size() == 1; }));
    EXPECT_FALSE(tool("saveButton")->isEnabled());
    click(tool("saveButton"));
    settle();
    // The second press made no second write.
    EXPECT_EQ(writes.size(), 1u);
    // Failing the held write ends the save, and its message follows the prefix.
    const QString bar = barAfter([&] { writes[0].error("unavailable", "store offline"); });
    EXPECT_EQ(bar, "Failed to update profile: store offline");
    EXPECT_TRUE(tool("saveButton")->isEnabled());
}

TEST_F(ProfileTest, DeletingTheAmountsStoresIntegerZerosAndKeepsTheHistory) {
    createPlayerWith({{"walletBalance", Value(500.0)},
                      {"totalWinAmount", Value(150.0)},
                      {"totalLossAmount", Value(10.0)},
                      {"gameHistory", Value(Array{game("aviator", true, 50, 150, "2025-03-01T10:00:00.000"),
                                                  game("WinGo", false, 10, 0, "2025-03-02T10:00:00.000")})}});
    openProfile();
    // The question comes up first; nothing is written until deleteConfirm is pressed.
    click(button("deleteAmountsButton"));
    settleUntil([&] { return find<QPushButton>("deleteConfirm") != nullptr; });
    EXPECT_EQ(barAfter([&] { click(find<QPushButton>("deleteConfirm")); }), "Amounts permanently deleted");
    for (const char* key : {"walletBalance", "totalWinAmount", "totalLossAmount"}) {
        SCOPED_TRACE(key);
        // The zeros are stored as integers, not doubles.
        ASSERT_TRUE(stored(key)->isInteger());
        EXPECT_EQ(stored(key)->asInteger(), 0);
    }
    // The history keeps both entries.
    EXPECT_EQ(stored("gameHistory")->asArray().size(), 2u);
    EXPECT_EQ(text("balanceValue"), "₹0.00");
    EXPECT_EQ(text("totalWinAmountValue"), "₹0.00");
    EXPECT_EQ(text("totalLossAmountValue"), "₹0.00");
    // Figures drawn from the history stay (2 games, highest win 150), while the stored total win
    // amount drops to zero.
    EXPECT_EQ(text("statGamesPlayed"), "2");
    EXPECT_EQ(text("statHighestWin"), "₹150.00");
    EXPECT_EQ(text("statTotalWinAmount"), "₹0.00");
}

TEST_F(ProfileTest, AFailedDeletionShowsTheAmountsStillStored) {
    createPlayerWith({{"walletBalance", Value(500.0)}, {"totalWinAmount", Value(150.0)}, {"totalLossAmount", Value(20.0)}});
    openProfile();
    // Two forms of one trigger, for the two SQL stores the test may run against. Either form
    // refuses every update of a users document.
    onStore(
        "CREATE TRIGGER refuse_players BEFORE UPDATE ON documents WHEN NEW.collection = 'users' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
        "CREATE FUNCTION zorvanta.refuse() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RAISE EXCEPTION 'refused'; END$$; "
        "CREATE TRIGGER refuse_players BEFORE UPDATE ON zorvanta.documents FOR EACH ROW "
        "WHEN (NEW.collection = 'users') EXECUTE FUNCTION zorvanta.refuse();");
    click(button("deleteAmountsButton"));
    settleUntil([&] { return find<QPushButton>("deleteConfirm") != nullptr; });
    EXPECT_TRUE(barAfter([&] { click(find<QPushButton>("deleteConfirm")); }).startsWith("Failed to delete amounts: "));
    // The stored balance is unchanged, and the labels still show the old figures.
    EXPECT_EQ(stored("walletBalance")->asNumber(), 500.0);
    EXPECT_EQ(text("balanceValue"), "₹500.00");
    EXPECT_EQ(text("totalWinAmountValue"), "₹150.00");
    EXPECT_EQ(text("totalLossAmountValue"), "₹20.00");
}

TEST_F(ProfileTest, CancellingOrDismissingTheQuestionWritesNothing) {
    createPlayerWith({{"walletBalance", Value(500.0)}});
    openProfile();
    auto* layer = fw::DialogLayer::of(window.get());
    for (const char* how : {"cancel", "dismiss"}) {
        SCOPED_TRACE(how);
        clearBars();
        click(button("deleteAmountsButton"));
        // Waits for the question to open before answering it.
        settleUntil([&] { return layer->isOpen(); });
        if (std::string(how) == "cancel")
            click(find<QPushButton>("deleteCancel"));
        else
            layer->handleBackRequest();
        settle();
        EXPECT_FALSE(layer->isOpen());
        EXPECT_TRUE(messageBarText().isEmpty());
        // The balance is still 500.0, both in the store and on screen.
        EXPECT_EQ(stored("walletBalance")->asDouble(), 500.0);
        EXPECT_EQ(text("balanceValue"), "₹500.00");
    }
}

TEST_F(ProfileTest, LoggingOutEndsTheSignedOutPages) {
    player = createPlayer();
    app::ProfileScreen* profile = openProfile();
    // Guarded pointers become null once their widgets are deleted, so the test can see the old
    // pages go.
    QPointer<app::ProfileScreen> oldProfile(profile);
    QPointer<fw::Page> shell = navigator->top();
    // An edit left unsaved on the profile.
    type(find<QLineEdit>("usernameField"), "Changed After Logout");
    // A copy of the document, compared at the end.
    const cloud::Map before = storedDoc("users", player.userId).data;
    click(tool("logoutButton"));
    // Waits until the login page is on top and no transition is running.
    ASSERT_TRUE(settleUntil([&] { return dynamic_cast<app::LoginScreen*>(navigator->top()) != nullptr && !navigator->isTransitioning(); }));
    EXPECT_FALSE(clients::Auth::instance().currentUser().has_value());
    EXPECT_EQ(navigator->depth(), 1);
    // The shell page is either already gone or closed.
    EXPECT_TRUE(!shell || shell->isClosed());

    // Escape, Alt+Left and the mouse's back button on the login page bring nothing back.
    fw::Page* login = navigator->top();
    QTest::keyClick(login, Qt::Key_Escape);
    QTest::keyClick(login, Qt::Key_Left, Qt::AltModifier);
    // requestBack returns false because there is no page below the login page.
    EXPECT_FALSE(navigator->requestBack());
    settle(200);
    EXPECT_EQ(navigator->top(), login);
    EXPECT_EQ(navigator->depth(), 1);
    // Runs pending deferred deletions, so pages scheduled for deletion are destroyed before the
    // guarded pointers are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shell.isNull());
    EXPECT_TRUE(oldProfile.isNull());
    // The unsaved name never reached the document.
    EXPECT_EQ(storedDoc("users", player.userId).data, before);
}

TEST_F(ProfileTest, ALoadThatEndsAfterTheShellClosedShowsNothing) {
    player = createPlayer();
    show(new fw::Page);  // something to go back to
    // The test does not wait for the load, so the pop happens while the load is still running.
    openProfile(false);
    // Closes the profile's page before its load can answer.
    navigator->pop();
    settle(300);
    // The load ends after its page is gone, so no bar may follow.
    EXPECT_TRUE(messageBarText().isEmpty());
}

}  // namespace

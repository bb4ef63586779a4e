// The help tab: the administrator box by stored role, the support mail link, the buttons
// that only show a message, and the expandable answers and rule cards.

#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "app_test.h"
#include "database_plugin.h"
#include "profile/help_screen.h"
#include "url_launcher_plugin.h"

using cloud::Map;
using cloud::Value;

namespace {

// Drives the help page inside a plain page, with a test handler for the URL launcher, and checks
// what the page shows and what it sends. Each test builds the page through openHelp, which waits
// for the help content and switches to the third tab. It then presses buttons by object name and
// reads the message bar or the URLs the launcher recorded. The support address is put in the
// environment before the base fixture starts and removed only after it ends, so the app's info
// reports it throughout. The role tests write or remove the player's users document before the
// page opens, because the page reads the role while it loads.
constexpr const char* kSupportAddress = "desk@help.example";

class HelpTest : public AppTest {
protected:
    // URLs passed to the launcher, in call order. The handler that launcherAnswers installs fills
    // this list.
    std::vector<std::string> launched;
    // The page under test. It belongs to the layout of the page that openHelp shows, and in()
    // searches only its children.
    app::HelpPage* help = nullptr;

    // The variable is set before the base SetUp runs, so everything that setup starts already sees
    // it. The last argument overwrites any value left in the environment.
    void SetUp() override {
        ::setenv("ZORVANTA_SUPPORT_EMAIL", kSupportAddress, 1);
        AppTest::SetUp();
    }
    // The base TearDown runs first, while the variable is still set, which mirrors the order in
    // SetUp.
    void TearDown() override {
        AppTest::TearDown();
        ::unsetenv("ZORVANTA_SUPPORT_EMAIL");
    }

    // The desktop's URL handler: answers `opened`, or fails.
    void launcherAnswers(bool opened, bool fail = false) {
        // Each call replaces the launcher handler, so a test can switch from a false answer to an
        // error between two presses.
        messenger.setMethodHandler(plugins::kUrlLauncherChannel,
                                   [this, opened, fail](const std::string&, const Value& args, engine::MethodResult result) {
                                       // The url argument is recorded before any answer, so failed
                                       // launches are counted as well.
                                       launched.push_back(args.asMap().find("url")->asText());
                                       // When fail is set, the error replaces the `opened` answer;
                                       // the page then shows this message after its 'Error
                                       // launching email: ' prefix.
                                       if (fail) return result.error("internal", "no handler for mailto");
                                       result.success(Value(opened));
                                   });
    }
    void openHelp() {
        // A page with a zero-margin layout, so the help page fills it.
        auto* page = new fw::Page;
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        help = new app::HelpPage;
        layout->addWidget(help);
        show(page);
        // If the content never appears, this fatal failure returns from openHelp only, but the
        // test is still marked as failed.
        ASSERT_TRUE(settleUntil([&] { return in<QWidget>("helpContent")->isVisible(); }));
        // Index 2 is the tab that holds the administrator box and the mail buttons, which most
        // tests use.
        in<QTabBar>("helpTabs")->setCurrentIndex(2);
    }
    // In the page under test (earlier pages may stay beneath it).
    template <class T>
    T* in(const char* name) {
        // Only the help page's descendants are searched, so a widget with the same name on an
        // earlier page is never picked.
        return help->findChild<T*>(name);
    }
    // isVisible is also false when the tab is not current, so this check relies on openHelp having
    // selected tab 2.
    bool adminToolsShown() { return in<QWidget>("adminTools")->isVisible(); }
    QPushButton* button(const char* name) { return in<QPushButton>(name); }
    QString barAfter(const char* buttonName) {
        // Old bars are cleared first, so an empty text means no new bar has come yet. The wait's
        // result is ignored, so a missing bar shows up as an empty string in the comparison.
        clearBars();
        click(button(buttonName));
        settleUntil([&] { return !messageBarText().isEmpty(); });
        return messageBarText();
    }
    // The background of the bar currently shown in this window.
    QColor barColour() { return fw::MessageBarHost::of(window.get())->current()->options().background; }
};

TEST_F(HelpTest, OnlyTheStoredAdminRoleShowsTheAdminTools) {
    struct Case {
        const char* name;
        std::optional<Value> role;  // nullopt: no such key
        // When false, the whole users document is removed instead of written.
        bool document;
        bool admin;
    };
    // Only the exact text "admin" shows the box. "Admin" and the number 1 both leave it hidden,
    // and no case shows a bar.
    const Case cases[] = {{"admin", Value("admin"), true, true},       {"user", Value("user"), true, false},
                          {"other case", Value("Admin"), true, false}, {"not text", Value(1), true, false},
                          {"no key", std::nullopt, true, false},       {"no document", std::nullopt, false, false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a distinct address, because each case creates a player and signs it out
        // at the end.
        const std::string email = "p" + std::to_string(++n) + "@example.com";
        const app::UserModel player = createPlayer(email);
        // Every written document has a username, so only userRole differs between the cases.
        Map doc{{"username", Value("P")}};
        if (c.role) doc.set("userRole", *c.role);
        if (c.document)
            storeDoc("users", player.userId, std::move(doc));
        else
            runTask(clients::Database::instance().collection("users").doc(player.userId).remove());
        // Bars are cleared before the page opens, so the empty-bar check covers only this page's
        // load.
        clearBars();
        openHelp();
        EXPECT_EQ(adminToolsShown(), c.admin);
        EXPECT_TRUE(messageBarText().isEmpty());
        // Signing out lets the next case create its own player and sign it in.
        signOut();
    }
}

TEST_F(HelpTest, AFailedRoleReadShowsItsBarAndKeepsThePage) {
    createPlayer();
    // From here every database call fails, including the role read the page makes while it loads.
    messenger.setMethodHandler(plugins::kDatabaseChannel, [](const std::string&, const Value&, engine::MethodResult result) {
        result.error("unavailable", "store offline");
    });
    openHelp();
    settleUntil([&] { return !messageBarText().isEmpty(); });
    // The store's message is appended to a fixed prefix.
    EXPECT_EQ(messageBarText(), "Error checking user role: store offline");
    EXPECT_EQ(barColour(), fw::colors::redAccent);
    EXPECT_FALSE(adminToolsShown());
    // The mail buttons stay usable after the failure, which shows the page is kept.
    EXPECT_TRUE(button("emailSupportButton")->isEnabled());
}

// One mail at a time: while the mail program is being asked, both mail buttons wait and
// a press opens nothing more; its answer lets them go again.
TEST_F(HelpTest, WhileTheMailProgramIsAskedBothMailButtonsWait) {
    createPlayer();
    // Results are held here without an answer, so the launcher request stays open until the test
    // answers it.
    std::vector<engine::MethodResult> asked;
    messenger.setMethodHandler(plugins::kUrlLauncherChannel,
                               [&](const std::string&, const Value&, engine::MethodResult result) { asked.push_back(result); });
    openHelp();
    click(button("emailButton"));
    ASSERT_TRUE(settleUntil([&] { return asked.size() == 1; }));
    EXPECT_FALSE(button("emailButton")->isEnabled());
    EXPECT_FALSE(button("emailSupportButton")->isEnabled());
    // This press must not reach the launcher, so the count stays at one.
    click(button("emailSupportButton"));
    settle();
    EXPECT_EQ(asked.size(), 1u);
    // Answering the held result is what enables both buttons again.
    asked[0].success(Value(true));
    EXPECT_TRUE(settleUntil([&] { return button("emailSupportButton")->isEnabled(); }));
    EXPECT_TRUE(button("emailButton")->isEnabled());
}

TEST_F(HelpTest, MessageOnlyButtonsShowTheirGreenBarAndOpenNothing) {
    const app::UserModel player = createPlayer();
    // The role is written outside the page before it opens, so the admin box with
    // userManagementButton is shown.
    writeElsewhere("users", player.userId, Map{{"userRole", Value("admin")}});  // as the dashboard changes it
    launcherAnswers(true);
    openHelp();
    ASSERT_TRUE(adminToolsShown());
    // A copy of the document, compared at the end to show that none of the three buttons writes to
    // it.
    const auto before = storedDoc("users", player.userId).data;
    for (const auto& [name, text] :
         {std::pair{"liveChatButton", "Live chat feature coming soon!"}, std::pair{"viewTicketsButton", "Opening support ticket dashboard"},
          std::pair{"userManagementButton", "Opening user management"}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(barAfter(name), text);
        EXPECT_EQ(barColour(), fw::colors::greenAccent700);
    }
    // No URL was launched and the navigator is still one page deep, so these buttons neither open
    // links nor push pages.
    EXPECT_TRUE(launched.empty());
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_TRUE(storedDoc("users", player.userId).data == before);
}

TEST_F(HelpTest, BothMailButtonsOpenTheSupportMailWithThePlayersId) {
    const app::UserModel player = createPlayer();
    launcherAnswers(true);
    openHelp();
    click(button("emailButton"));
    // Both mail buttons wait while the launcher has not answered.
    ASSERT_TRUE(settleUntil([&] { return launched.size() == 1 && button("emailSupportButton")->isEnabled(); }));
    click(button("emailSupportButton"));
    ASSERT_TRUE(settleUntil([&] { return launched.size() == 2; }));
    // One more settle lets any extra launch or bar arrive before the counts are checked.
    settle();
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(launched[0], launched[1]);
    EXPECT_TRUE(messageBarText().isEmpty());  // opened: nothing more on the page

    const QUrl url(QString::fromStdString(launched[0]));
    EXPECT_EQ(url.scheme(), "mailto");
    // The path of a mailto URL is the recipient, here the address the fixture put in the
    // environment.
    EXPECT_EQ(url.path(), kSupportAddress);
    EXPECT_EQ(clients::App::info().supportEmail, kSupportAddress);
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), "Game Support Request");
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded),
              QString::fromStdString("User ID: " + player.userId + "\n\nPlease describe your issue:"));
    // Spaces, line breaks and colons are percent-encoded, never "+".
    EXPECT_NE(launched[0].find("?subject=Game%20Support%20Request&body=User%20ID%3A%20"), std::string::npos) << launched[0];
    // The two line feeds encode as %0A%0A, with no carriage return between them.
    EXPECT_NE(launched[0].find("%0A%0APlease%20describe%20your%20issue%3A"), std::string::npos) << launched[0];
}

TEST_F(HelpTest, WithoutAnAccountTheMailSaysNotLoggedIn) {
    // No player is created here, so nobody is signed in.
    launcherAnswers(true);
    openHelp();
    // With nobody signed in, the box stays hidden.
    EXPECT_FALSE(adminToolsShown());
    click(button("emailButton"));
    settleUntil([&] { return launched.size() == 1; });
    const QUrlQuery query{QUrl(QString::fromStdString(launched[0]))};
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded), "User ID: Not logged in\n\nPlease describe your issue:");
}

TEST_F(HelpTest, AMailThatCannotBeOpenedShowsWhy) {
    // A false answer from the launcher is a refusal, not an error, and it has its own message.
    launcherAnswers(false);
    openHelp();
    EXPECT_EQ(barAfter("emailButton"), "Could not launch email client. Make sure you have an email app installed.");
    EXPECT_EQ(barColour(), fw::colors::redAccent);
    // The handler is swapped between presses. The error's message follows the 'Error launching
    // email: ' prefix.
    launcherAnswers(false, true);
    EXPECT_EQ(barAfter("emailSupportButton"), "Error launching email: no handler for mailto");
    // After the failure the button is enabled again, so the user can retry.
    EXPECT_TRUE(button("emailSupportButton")->isEnabled());
}

TEST_F(HelpTest, NoTextChangesWhereTheMailGoesOrWhatItHolds) {
    // Contains query separators, a fragment mark, a plus sign and a non-ASCII letter; each must
    // come back unchanged.
    const QString subject = "a&cc=x@evil.example?b#c+d é";
    const QString body = "line one\r\nbody=two&to=x%41";
    // The address itself contains '+' and '?cc=', which must stay part of the path and must not
    // start a query.
    const QString link = app::HelpPage::mailtoLink("help+desk@example.com?cc=evil@example.com", subject, body);
    const QUrl url(link);
    EXPECT_EQ(url.path(QUrl::FullyDecoded), "help+desk@example.com?cc=evil@example.com");
    const QUrlQuery query(url);
    // Exactly two items: the '&', '=' and '?' inside the subject and body add no further keys.
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded).size(), 2);
    EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), subject);
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded), body);
    EXPECT_TRUE(link.contains("%C3%A9"));  // UTF-8, upper-case hex
}

TEST_F(HelpTest, OpeningOneEntryLeavesTheOthersAsTheyAre) {
    openHelp();
    // Tab 0 holds the five questions, and all of them start closed.
    find<QTabBar>("helpTabs")->setCurrentIndex(0);
    for (int i = 1; i <= 5; ++i) EXPECT_FALSE(find<QWidget>(("faq" + std::to_string(i) + "Details").c_str())->isVisible());
    click(button("faq2Header"));
    click(button("faq4Header"));
    // Entry i's expected state is at index i-1: only entries 2 and 4 are open.
    const bool expected[] = {false, true, false, true, false};
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(find<QWidget>(("faq" + std::to_string(i) + "Details").c_str())->isVisible(), expected[i - 1]) << i;
    // The numbered steps start on the answer's second line.
    EXPECT_EQ(find<QWidget>("faq2Details")->findChild<QLabel*>("faqAnswer")->text().split('\n').at(1), "2. Click on \"Withdraw\"");
    // The protection answer names what this system does, and nothing it does not use.
    const QString protection = find<QWidget>("faq4Details")->findChild<QLabel*>("faqAnswer")->text();
    // mid(2, 2) takes the third and fourth lines of the answer, which are its first two bullets.
    EXPECT_EQ(protection.split('\n').mid(2, 2),
              QStringList({"• Salted argon2id password hashes", "• Sign-in lockout after repeated failed attempts"}));
    EXPECT_FALSE(protection.contains("Firebase"));
    // Closing entry 2 leaves entry 4 open, because each entry toggles on its own.
    click(button("faq2Header"));
    EXPECT_FALSE(find<QWidget>("faq2Details")->isVisible());
    EXPECT_TRUE(find<QWidget>("faq4Details")->isVisible());

    // Tab 1 holds the rule cards, which open and close in the same way.
    find<QTabBar>("helpTabs")->setCurrentIndex(1);
    click(button("ruleSpinGameHeader"));
    EXPECT_TRUE(find<QWidget>("ruleSpinGameDetails")->isVisible());
    EXPECT_FALSE(find<QWidget>("ruleAviatorDetails")->isVisible());
    const auto tips = find<QWidget>("ruleSpinGameDetails")->findChildren<QLabel*>("tip");
    // The spin card has exactly four labels named "tip".
    ASSERT_EQ(tips.size(), 4);
    EXPECT_EQ(tips[0]->text(), "Spread your bets across multiple segments");
}

}  // namespace

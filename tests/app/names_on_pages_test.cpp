// Names as players type them: markup shown as text, long and wide names cut with "…"
// inside the window, never pushing the balance chip or the figures off it, and direction
// controls kept inside the name, never reordering the words around it.

#include <QAbstractButton>
#include <QLabel>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <chrono>
#include <functional>

#include "admin/admin_dashboard.h"
#include "admin/admin_widgets.h"
#include "app_test.h"
#include "games/colour/color_prediction.h"
#include "games/crash/aviator_game.h"
#include "games/number/wingo_game.h"
#include "games/spin/spin_game.h"
#include "home/home_screen.h"
#include "profile/profile_screen.h"
#include "widgets/isolated_text.h"
#include "widgets/plain_label.h"

namespace {

// A cut text ends with "…", then whatever closes the direction controls that the cut
// left open.
bool endsCut(QString shown) {
    while (shown.endsWith(QChar(0x2069)) || shown.endsWith(QChar(0x202C))) shown.chop(1);
    return shown.endsWith(QChar(0x2026));
}

class NamesOnPagesTest : public AppTest, public ::testing::WithParamInterface<const char*> {
protected:
    void openTab(const char* tab) {
        click(find<QAbstractButton>(tab));
        settle(100);
    }
    void openShell(const std::string& name) {
        createPlayer("player@example.com", "secret1", name);
        navigator->push(new app::HomeScreen, fw::Transition::none());
        ASSERT_TRUE(settleUntil([&] {
            auto* t = find<QWidget>("shellTabs");
            return t && t->isVisible();
        }));
    }
    // Every visible label that shows `name` draws it as typed, once the page shows it (its
    // player's document may still be on the way).
    void expectPlain(const QString& name) {
        const auto showing = [&] {
            std::vector<QLabel*> labels;
            for (QLabel* label : window->findChildren<QLabel*>())
                if (label->isVisible() && label->text().contains(name)) labels.push_back(label);
            return labels;
        };
        ASSERT_TRUE(settleUntil([&] { return !showing().empty(); })) << "no label shows the name";
        for (QLabel* label : showing()) EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    }
    // The label draws what fits its width: the whole text or a cut one ending in "…".
    static void expectFits(app::ElidedLabel* label) {
        const QString shown = label->shownText();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
        if (shown != label->text()) {
            EXPECT_TRUE(endsCut(shown)) << shown.toStdString();
        }
    }
    // The player has an open crash round and a win today, so both crash panels show them.
    void inCrashPanels(const std::string& uid) {
        const std::int64_t now =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count() - 1'000'000;
        storeDoc("active_games", "open1",
                 cloud::Map{{"userId", cloud::Value(uid)},
                            {"gameType", cloud::Value("aviator")},
                            {"betAmount", cloud::Value(10.0)},
                            {"currentMultiplier", cloud::Value(1.0)},
                            {"gameId", cloud::Value("g1")},
                            {"active", cloud::Value(true)},
                            {"timestamp", cloud::Value(cloud::Timestamp{now})}});
        storeDoc("game_history", "win1",
                 cloud::Map{{"gameType", cloud::Value("aviator")},
                            {"isWin", cloud::Value(true)},
                            {"timestamp", cloud::Value(cloud::Timestamp{now})},
                            {"multiplier", cloud::Value(9.5)},
                            {"userId", cloud::Value(uid)}});
    }
    // Every visible widget lies inside the window.
    void expectInsideWindow(const char* where) {
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->width() == 0) continue;
            const QRect box(w->mapTo(window.get(), QPoint(0, 0)), w->size());
            // A scrolled page's content may reach below the window; its width may not.
            EXPECT_LE(box.right(), window->width())
                << where << ": " << w->objectName().toStdString() << " " << w->metaObject()->className();
        }
    }
};

class MarkupNameTest : public NamesOnPagesTest {};

TEST_P(MarkupNameTest, IsShownAsText) {
    const QString name = QString::fromUtf8(GetParam());
    openShell(GetParam());
    expectPlain(name);
    openTab("tabProfile");
    expectPlain(name);
}
INSTANTIATE_TEST_SUITE_P(Names, MarkupNameTest, ::testing::Values("<i>x</i>", "<img src=\"/usr/share/pixmaps/debian-logo.png\">"));

class LongNameTest : public NamesOnPagesTest {};

TEST_P(LongNameTest, IsCutInsideTheWindow) {
    const QString name = QString::fromUtf8(GetParam());
    openShell(GetParam());
    auto* welcome = dynamic_cast<app::ElidedLabel*>(find<QLabel>("welcomeName"));
    ASSERT_NE(welcome, nullptr);
    expectFits(welcome);
    EXPECT_EQ(welcome->text(), "Welcome, " + app::isolated(name) + "!");
    expectInsideWindow("home");
    if (name.startsWith('a')) {
        EXPECT_NE(welcome->shownText(), welcome->text());
    }
    openTab("tabProfile");
    auto* header = dynamic_cast<app::ElidedLabel*>(find<QLabel>("usernameLabel"));
    ASSERT_NE(header, nullptr);
    expectFits(header);
    expectInsideWindow("profile");
}
// The dashboard's cards: the name cut inside its card, the balance, the amount and
// the buttons whole and inside it.
TEST_P(LongNameTest, IsCutOnTheDashboardsCards) {
    const QString name = QString::fromUtf8(GetParam());
    createPlayer("player@example.com", "secret1", GetParam());
    const std::string uid = clients::Auth::instance().currentUser()->uid;
    runTask(clients::Database::instance().collection("users").doc(uid).update(
        {{"walletBalance", cloud::Value(123456.0)}, {"withdrawalRequest", cloud::Value(50.0)}, {"upiId", cloud::Value(GetParam())}}));
    createAdministrator();  // the dashboard reads every player's record
    navigator->push(new app::AdminDashboard, fw::Transition::none());
    auto expectCard = [&](const QString& cardName, std::initializer_list<const char*> texts, std::initializer_list<const char*> whole) {
        QWidget* card = nullptr;
        ASSERT_TRUE(settleUntil([&] { return (card = window->findChild<QWidget*>(cardName)) && card->isVisible(); }))
            << cardName.toStdString();
        const QRect inside(QPoint(0, 0), card->size());
        for (const char* label : texts) {
            auto* text = card->findChild<app::admin::Text*>(label);
            ASSERT_NE(text, nullptr) << label;
            EXPECT_LE(text->fontMetrics().horizontalAdvance(text->shownText()), text->contentsRect().width()) << label;
            if (text->shownText() != text->text()) {
                EXPECT_TRUE(endsCut(text->shownText())) << label;
            }
            EXPECT_TRUE(inside.contains(QRect(text->mapTo(card, QPoint(0, 0)), text->size()))) << label;
        }
        for (const char* widget : whole) {
            auto* w = card->findChild<QWidget*>(widget);
            ASSERT_NE(w, nullptr) << widget;
            EXPECT_TRUE(inside.contains(QRect(w->mapTo(card, QPoint(0, 0)), w->size()))) << widget;
            if (auto* label = qobject_cast<QLabel*>(w)) {
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width()) << widget;
            }
        }
    };
    click(find<QAbstractButton>("tabUsers"));
    expectCard(QString::fromStdString("userCard_" + uid), {"userName"}, {"userBalance"});
    if (name.startsWith('a')) {
        EXPECT_NE(window->findChild<app::admin::Text*>("userName")->shownText(), name);
    }
    // The balance dialog's title: one line inside the dialog, cut with "…" when too long.
    QWidget* userCard = window->findChild<QWidget*>(QString::fromStdString("userCard_" + uid));
    QTest::mouseClick(userCard->findChild<QWidget*>("userCardHeader"), Qt::LeftButton);
    settle();
    deliberateClick(userCard->findChild<QAbstractButton*>("adjustBalanceButton"));
    app::admin::Text* title = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        title = window->findChild<app::admin::Text*>("adjustBalanceTitle");
        return title && title->isVisible();
    }));
    QWidget* dialog = fw::DialogLayer::find(window.get())->current();
    EXPECT_LE(title->fontMetrics().horizontalAdvance(title->shownText()), title->contentsRect().width());
    EXPECT_TRUE(QRect(QPoint(0, 0), dialog->size()).contains(QRect(title->mapTo(dialog, QPoint(0, 0)), title->size())));
    EXPECT_LE(title->height(), 2 * title->fontMetrics().height());
    if (name.startsWith('a')) {
        EXPECT_TRUE(endsCut(title->shownText())) << title->shownText().toStdString();
    }
    fw::DialogLayer::find(window.get())->close();
    settle();
    click(find<QAbstractButton>("tabWithdrawals"));
    expectCard(QString::fromStdString("withdrawalCard_" + uid), {"requestName", "requestSubtitle"},
               {"requestAmount", "approveButton", "rejectButton"});
}

// 150 letters; 50 full-width letters; 50 of the widest Latin letter.
const auto kLongNames = ::testing::Values(
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
    "aaaaaaaaaaaaaaaa",
    "ＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷ",
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
INSTANTIATE_TEST_SUITE_P(Names, LongNameTest, kLongNames);

// The game pages with a player of that name, who also has an open crash round and a win
// today under it, so both crash panels show it: every label with the name is cut inside
// its place and nothing leaves the window.
class LongNameOnGamePagesTest : public NamesOnPagesTest {
protected:
    void expectNamesCut(const QString& name, const char* where) {
        int seen = 0;
        for (QLabel* label : window->findChildren<QLabel*>()) {
            if (!label->isVisible() || !label->text().contains(name)) continue;
            ++seen;
            auto* elided = dynamic_cast<app::ElidedLabel*>(label);
            ASSERT_NE(elided, nullptr) << where << ": " << label->objectName().toStdString();
            expectFits(elided);
        }
        EXPECT_TRUE(std::string(where) != "aviator" || seen >= 2) << where;  // a row and a winner's card
    }
    bool shows(const char* panel, const QString& name) {
        auto* box = find<QWidget>(panel);
        if (!box) return false;
        for (QLabel* l : box->findChildren<QLabel*>())
            if (l->isVisible() && l->text() == app::isolated(name)) return true;
        return false;
    }
};

TEST_P(LongNameOnGamePagesTest, IsCutInsideEveryGamePage) {
    const QString name = QString::fromUtf8(GetParam());
    const app::UserModel player = createPlayer("player@example.com", "secret1", GetParam());
    const std::string uid = player.userId;
    runTask(clients::Database::instance().collection("users").doc(uid).update(cloud::Map{{"displayName", cloud::Value(GetParam())}}));
    inCrashPanels(uid);
    const struct {
        const char* where;
        std::function<fw::Page*()> make;
    } pages[] = {
        {"aviator", [] { return new app::AviatorGameScreen; }},
        {"colour", [] { return new app::ColorPredictionGameScreen; }},
        {"wingo", [] { return new app::WinGoScreen; }},
        {"spin", [] { return new app::SpinGameScreen; }},
    };
    for (const auto& page : pages) {
        navigator->push(page.make(), fw::Transition::none());
        settle(300);
        time->advance(std::chrono::milliseconds(1000));  // the crash panels load after a second
        const bool crash = std::string(page.where) == "aviator";
        if (crash) {
            EXPECT_TRUE(settleUntil([&] { return shows("activeBets", name) && shows("todaysWinners", name); }, 5000));
        }
        settle(200);
        expectNamesCut(name, page.where);
        expectInsideWindow(page.where);
        navigator->pop();
        settle(300);
    }
}
INSTANTIATE_TEST_SUITE_P(Names, LongNameOnGamePagesTest, kLongNames);

// ---- direction controls in a player's text ----

const char16_t kFsi = 0x2068, kPdi = 0x2069;
QString u(std::u16string_view text) { return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size())); }

// The isolate closes what the text leaves open, innermost first, and drops a PDI that
// would close something outside it; a text whose controls pair up is kept as it is.
TEST(IsolatedText, ClosesWhatThePlayersTextLeavesOpen) {
    const struct {
        std::u16string_view text, inside;
    } cases[] = {
        {u"Asha", u"Asha"},
        {u"", u""},
        {u"abc\u202E", u"abc\u202E\u202C"},                                    // an override left open
        {u"a\u202Bb\u202Cc", u"a\u202Bb\u202Cc"},                              // an embedding closed by the player
        {u"a\u2067b", u"a\u2067b\u2069"},                                      // an isolate left open
        {u"a\u2069b\u2069", u"ab"},                                            // PDIs that match nothing
        {u"a\u202Cb", u"a\u202Cb"},                                            // a PDF that matches nothing is harmless
        {u"\u202Ea\u2066b\u202Cc", u"\u202Ea\u2066b\u202Cc\u2069\u202C"},      // a PDF cannot close past an isolate
        {u"\u2066\u202Ax\u2069y\u202D", u"\u2066\u202Ax\u2069y\u202D\u202C"},  // a PDI closes what was opened inside it
    };
    for (const auto& c : cases) {
        const QString text = u(c.text);
        EXPECT_EQ(app::isolated(text), QChar(kFsi) + u(c.inside) + QChar(kPdi)) << text.toStdString();
    }
    // A cut text gets the same closers, without an isolate around it.
    EXPECT_EQ(app::closedBidi(u(u"Welcome, \u2068ab\u202E\u2026")), u(u"Welcome, \u2068ab\u202E\u2026\u202C\u2069"));
}

// Qt's own line layout keeps the app's words in their order around a hostile name: each
// word's letters left to right, and the name wholly between the words before and after it.
TEST(IsolatedText, TheWordsAroundAHostileNameKeepTheirOrder) {
    const std::u16string_view hostile[] = {
        u"abc\u202E",                 // reverses what follows
        u"main\u202Eexe.txt",         // an override that never ends
        u"\u202Bx\u2067y",            // an embedding and an isolate left open
        u"\u2069\u202Eevil",          // a PDI that would end the isolate early
        u"\u05E9\u05DC\u05D5\u05DD",  // right-to-left letters alone
    };
    const QString before = "Welcome, ", after = "! Ready to play?";
    for (const std::u16string_view h : hostile) {
        const QString name = app::isolated(u(h));
        const QString line = before + name + after;
        SCOPED_TRACE(line.toStdString());
        QTextLayout layout(line);
        QTextOption ltr;
        ltr.setTextDirection(Qt::LeftToRight);
        layout.setTextOption(ltr);
        layout.beginLayout();
        const QTextLine text = layout.createLine();
        layout.endLayout();
        ASSERT_TRUE(text.isValid());
        const auto x = [&](qsizetype position) { return text.cursorToX(static_cast<int>(position)); };
        const qsizetype nameStart = before.size(), nameEnd = nameStart + name.size();
        for (qsizetype i = 1; i <= nameStart; ++i) EXPECT_GT(x(i), x(i - 1)) << "before, at " << i;
        for (qsizetype i = nameEnd + 1; i <= line.size(); ++i) EXPECT_GT(x(i), x(i - 1)) << "after, at " << i;
        for (qsizetype i = nameStart; i <= nameEnd; ++i) {
            EXPECT_GE(x(i), x(nameStart) - 0.01) << "name, at " << i;
            EXPECT_LE(x(i), x(nameEnd) + 0.01) << "name, at " << i;
        }
    }
}

// Every page that shows a player's name, address or UPI ID shows it isolated: each
// visible label holding the text holds it inside its isolate.
class HostileTextOnPagesTest : public NamesOnPagesTest {
protected:
    // How many visible labels show `text`; each must show it isolated.
    int expectIsolated(const QString& text, const char* where) {
        int seen = 0;
        for (QLabel* label : window->findChildren<QLabel*>()) {
            if (!label->isVisible() || !label->text().contains(text)) continue;
            ++seen;
            EXPECT_TRUE(label->text().contains(app::isolated(text)))
                << where << ": " << label->objectName().toStdString() << " " << label->text().toStdString();
        }
        return seen;
    }
    bool showsAtLeast(const QString& text, int count) {
        int seen = 0;
        for (QLabel* label : window->findChildren<QLabel*>())
            if (label->isVisible() && label->text().contains(text)) ++seen;
        return seen >= count;
    }
};

TEST_F(HostileTextOnPagesTest, EveryPageShowsAPlayersTextIsolated) {
    const QString name = u(u"Eve \u202Etxt.exe\u202A");
    const QString email = u(u"eve\u202E@example.com");
    const QString upi = u(u"eve@upi\u2067");
    const app::UserModel player = createPlayer("eve@example.com", "secret1", name.toStdString());
    const std::string uid = player.userId;
    runTask(clients::Database::instance().collection("users").doc(uid).update(cloud::Map{{"displayName", cloud::Value(name.toStdString())},
                                                                                         {"email", cloud::Value(email.toStdString())},
                                                                                         {"upiId", cloud::Value(upi.toStdString())},
                                                                                         {"walletBalance", cloud::Value(500.0)},
                                                                                         {"depositRequest", cloud::Value(100.0)},
                                                                                         {"withdrawalRequest", cloud::Value(50.0)}}));
    inCrashPanels(uid);

    const struct Page {
        const char* where;
        std::function<void()> open;
        QString text;
        int labels;  // how many labels show it there
    } pages[] = {
        {"home", [&] { navigator->push(new app::HomeScreen, fw::Transition::none()); }, name, 1},
        {"profile", [&] { openTab("tabProfile"); }, name, 1},
        {"aviator",
         [&] {
             navigator->push(new app::AviatorGameScreen, fw::Transition::none());
             settle(300);
             time->advance(std::chrono::milliseconds(1000));  // the panels load after a second
         },
         name, 2},  // a row of ACTIVE BETS and a winner's card
        {"users",
         [&] {
             createAdministrator();  // the dashboard reads every player's record
             navigator->push(new app::AdminDashboard, fw::Transition::none());
             settle(300);
             click(find<QAbstractButton>("tabUsers"));
         },
         name, 1},
        {"users' addresses", [] {}, email, 1},
        {"balance dialog",
         [&] {
             QWidget* card = window->findChild<QWidget*>(QString::fromStdString("userCard_" + uid));
             QTest::mouseClick(card->findChild<QWidget*>("userCardHeader"), Qt::LeftButton);
             settle();
             deliberateClick(card->findChild<QAbstractButton*>("adjustBalanceButton"));
         },
         name, 2},  // the card still shows it beneath the dialog
        {"deposits",
         [&] {
             fw::DialogLayer::find(window.get())->close();
             settle();
             click(find<QAbstractButton>("tabDeposits"));
         },
         name, 1},
        {"withdrawals", [&] { click(find<QAbstractButton>("tabWithdrawals")); }, name, 1},
        {"withdrawals' UPI IDs", [] {}, upi, 1},
    };
    for (const Page& page : pages) {
        page.open();
        EXPECT_TRUE(settleUntil([&] { return showsAtLeast(page.text, page.labels); })) << page.where;
        EXPECT_GE(expectIsolated(page.text, page.where), page.labels) << page.where;
    }
}

// A message bar that quotes a player's text (a stored date that is not one) shows it
// isolated too.
TEST_F(HostileTextOnPagesTest, AMessageBarQuotingAPlayersTextShowsItIsolated) {
    const QString stamp = u(u"soon\u202E");
    const app::UserModel player = createPlayer();
    cloud::Array history{cloud::Value(cloud::Map{{"gameId", cloud::Value("g1")},
                                                 {"gameType", cloud::Value("WinGo")},
                                                 {"betAmount", cloud::Value(10.0)},
                                                 {"resultAmount", cloud::Value(0.0)},
                                                 {"timestamp", cloud::Value(stamp.toStdString())},
                                                 {"isWin", cloud::Value(false)}})};
    runTask(clients::Database::instance()
                .collection("users")
                .doc(player.userId)
                .update(cloud::Map{{"gameHistory", cloud::Value(std::move(history))}}));
    auto* page = new fw::Page;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new app::ProfileScreen);
    navigator->push(page, fw::Transition::none());
    ASSERT_TRUE(settleUntil([&] { return messageBarText().startsWith("Error loading profile: "); }));
    EXPECT_TRUE(messageBarText().contains(app::isolated(stamp))) << messageBarText().toStdString();
}

}  // namespace

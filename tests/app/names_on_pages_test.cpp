// Names as players type them: markup shown as text, long and wide names cut with "…"
// inside the window, never pushing the balance chip or the figures off it.

#include <QAbstractButton>
#include <QLabel>
#include <QTextDocument>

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
#include "widgets/plain_label.h"

namespace {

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
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        }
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
    EXPECT_EQ(welcome->text(), "Welcome, " + name + "!");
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
                EXPECT_TRUE(text->shownText().endsWith(QChar(0x2026))) << label;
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
            if (l->isVisible() && l->text() == name) return true;
        return false;
    }
};

TEST_P(LongNameOnGamePagesTest, IsCutInsideEveryGamePage) {
    const QString name = QString::fromUtf8(GetParam());
    const app::UserModel player = createPlayer("player@example.com", "secret1", GetParam());
    const std::string uid = player.userId;
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count() - 1'000'000;
    runTask(clients::Database::instance().collection("users").doc(uid).update(cloud::Map{{"displayName", cloud::Value(GetParam())}}));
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

}  // namespace

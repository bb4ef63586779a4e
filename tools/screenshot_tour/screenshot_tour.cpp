// A picture of every page at 1280 x 720, for docs/screenshots. The pages run on the
// host's real database, accounts and core plug-ins over a temporary store seeded with
// a few players, their games and their requests, and an administrator. The app's
// clock is virtual: each page is shown, the store's replies are awaited in real
// time, and its animations are moved on to a steady frame before the window is
// saved. Buttons are pressed through their own widgets, never by screen position.
//
//   screenshot_tour OUTPUT_FOLDER [NAME...]    (only the named pictures)

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QImageWriter>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QStyleHints>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "accounts/login_screen.h"
#include "accounts/register_screen.h"
#include "admin/admin_dashboard.h"
#include "app_client.h"
#include "auth_client.h"
#include "auth_plugin.h"
#include "channel_call.h"
#include "core_plugin.h"
#include "database_client.h"
#include "database_plugin.h"
#include "dialog_layer.h"
#include "engine_view.h"
#include "error.h"
#include "games/colour/color_prediction.h"
#include "games/crash/aviator_game.h"
#include "games/number/wingo_game.h"
#include "games/spin/spin_game.h"
#include "home/home_screen.h"
#include "message_bar_host.h"
#include "messenger.h"
#include "models/user_model.h"
#include "money/deposit/deposit_page.h"
#include "my_app.h"
#include "navigator.h"
#include "page.h"
#include "plugin_registrar.h"
#include "pseudo_random.h"
#include "run_task.h"
#include "start/splash_screen.h"
#include "start/startup_error_page.h"
#include "store_backend.h"
#include "virtual_time_scope.h"
#include "widgets/progress_indicator.h"

using namespace std::chrono_literals;
using cloud::Array;
using cloud::Map;
using cloud::Value;

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// ---- the seeded store ----

struct Account {
    std::string email, password, name;
};

const Account kPlayer{"priya.sharma@example.in", "priya-plays-7", "प्रिया शर्मा"};
const Account kLongName{"venkata.iyengar@example.in", "long-name-22",
                        "Venkata Lakshmi Narasimha Satyanarayana Murthy Chandrasekhara Subrahmanyam Ramaswamy Iyengar of Srirangam"};
const Account kDepositor{"rahul.mehta@example.in", "rahul-bets-5", "Rahul Mehta"};
const Account kWithdrawer{"aarav.khan@example.in", "aarav-wins-3", "Aarav Khan"};
const Account kAdmin{"meera.admin@example.in", "meera-runs-it-9", "Meera Nair"};
const Account kNoRecord{"new.player@example.in", "fresh-start-1", ""};

struct Played {
    const char* game;
    bool win;
    double bet, result;
    std::optional<double> multiplier;
    std::chrono::minutes ago;
};

fw::Format::TimePoint minutesAgo(std::chrono::minutes ago) {
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now() - ago);
}

// The games as the games book them, oldest first, with their running totals; and the
// sums the profile and the dashboard show.
Map playedGames(const std::vector<Played>& games) {
    std::vector<app::GameHistory> history;
    double won = 0, lost = 0;
    for (const Played& g : games) {
        app::GameHistory entry = app::GameHistory::createNewEntry("g" + std::to_string(history.size() + 1), g.game, g.win, history, g.bet,
                                                                  g.result, g.multiplier);
        entry.timestamp = minutesAgo(g.ago);
        (g.win ? won : lost) += g.win ? g.result : g.bet;
        history.push_back(entry);
    }
    Array stored;
    for (const app::GameHistory& h : history) stored.emplace_back(h.toJson());
    return Map{{"gameHistory", Value(std::move(stored))}, {"totalWinAmount", Value(won)}, {"totalLossAmount", Value(lost)}};
}

// The uids of the registered accounts, by address.
std::map<std::string, std::string>& uids() {
    static std::map<std::string, std::string> byEmail;
    return byEmail;
}
QString uidOf(const Account& account) { return QString::fromStdString(uids()[account.email]); }

// Registers the account with its record (which signs it in) and adds `extra` to the record.
void registerWith(const Account& account, Map extra) {
    const auto model = runTask(app::UserModel::registerUser(account.email, account.password, account.name));
    if (!model) throw std::runtime_error("could not register " + account.email);
    if (!extra.empty()) runTask(clients::Database::instance().collection("users").doc(model->userId).update(std::move(extra)));
    uids()[account.email] = model->userId;
}

Map with(Map base, const Map& more) {
    for (const auto& [key, value] : more) base.set(key, value);
    return base;
}

void seedStore() {
    registerWith(kPlayer,
                 with(playedGames({{"Color Prediction", false, 100, 0, std::nullopt, 3 * 24h},
                                   {"aviator", true, 200, 470, 2.35, 2 * 24h + 5h},
                                   {"WinGo", false, 50, 0, 9.0, 2 * 24h},
                                   {"Spin Wheel", true, 100, 300, 3.0, 26h},
                                   {"Spin Wheel", false, 100, 0, 0.0, 25h},
                                   {"aviator", false, 150, 0, 1.42, 20h},
                                   {"Color Prediction", true, 100, 200, std::nullopt, 5h},
                                   {"Spin Wheel", true, 50, 250, 5.0, 3h},
                                   {"WinGo", true, 20, 180, 9.0, 90min}}),
                      {{"walletBalance", Value(2450.0)}, {"upiId", Value("priya.sharma@okaxis")}, {"depositRequest", Value(500.0)}}));
    registerWith(kLongName,
                 with(playedGames({{"aviator", true, 500, 1600, 3.2, 4 * 24h}, {"WinGo", false, 300, 0, 9.0, 30h}}),
                      {{"walletBalance", Value(1200.0)}, {"upiId", Value("venkata.iyengar@oksbi")}, {"withdrawalRequest", Value(2500.0)}}));
    registerWith(kDepositor, with(playedGames({{"Spin Wheel", false, 100, 0, 0.0, 6 * 24h}, {"aviator", true, 100, 180, 1.8, 2h}}),
                                  {{"walletBalance", Value(350.0)}, {"depositRequest", Value(1000.0)}}));
    registerWith(kWithdrawer,
                 with(playedGames({{"WinGo", true, 100, 900, 9.0, 50h}, {"Color Prediction", true, 200, 400, std::nullopt, 8h}}),
                      {{"walletBalance", Value(920.0)}, {"upiId", Value("aarav.khan@ybl")}, {"withdrawalRequest", Value(400.0)}}));
    registerWith(kAdmin, {{"userRole", Value("admin")}});
    runTask(clients::Database::instance().collection("admin").doc("meera").set(Map{{"email", Value(kAdmin.email)}}));
    // An account whose record is missing: the shell says so.
    runTask(clients::Auth::instance().createUserWithEmailAndPassword(kNoRecord.email, kNoRecord.password));

    // Other pilots in the crash game's lobby: open rounds and today's wins.
    const std::int64_t micros = minutesAgo(1min).time_since_epoch().count();
    const char* pilots[][2] = {
        {"Kabir Singh", "kabir.singh"}, {"Ananya Rao", "ananya.rao"}, {"Ishaan Gupta", "ishaan.g"}, {"Diya Patel", "diya.patel"}};
    for (int i = 0; i < 4; ++i) {
        const std::string uid = "pilot" + std::to_string(i);
        runTask(
            clients::Database::instance().collection("users").doc(uid).set(Map{{"username", Value(pilots[i][0])},
                                                                               {"displayName", Value(pilots[i][0])},
                                                                               {"email", Value(std::string(pilots[i][1]) + "@example.in")},
                                                                               {"walletBalance", Value(100.0 + 75.0 * i)}}));
        runTask(clients::Database::instance()
                    .collection("active_games")
                    .doc("lobby" + std::to_string(i))
                    .set(Map{{"userId", Value(uid)},
                             {"gameType", Value("aviator")},
                             {"betAmount", Value(50.0 * (i + 1))},
                             {"currentMultiplier", Value(1.0)},
                             {"gameId", Value("lobby" + std::to_string(i))},
                             {"active", Value(true)},
                             {"timestamp", Value(cloud::Timestamp{micros + i})}}));
        runTask(clients::Database::instance()
                    .collection("game_history")
                    .doc("win" + std::to_string(i))
                    .set(Map{{"gameType", Value("aviator")},
                             {"isWin", Value(true)},
                             {"timestamp", Value(cloud::Timestamp{micros - 600'000'000 * i})},
                             {"multiplier", Value(1.6 + 1.3 * i)},
                             {"userId", Value(uid)}}));
    }
}

void signIn(const Account& account) { runTask(clients::Auth::instance().signInWithEmailAndPassword(account.email, account.password)); }

// ---- the window and its pictures ----

// A progress spinner or a loading view of any page on screen, or null.
QWidget* busyWidget(const QWidget& window) {
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        const QString name = w->objectName();
        if (name.endsWith("Loading") || name == "loadingView" || name == "loadingText") return w;
        if (dynamic_cast<app::ProgressIndicator*>(w)) return w;  // every page's spinner is one
    }
    return nullptr;
}

class Tour {
public:
    Tour(QString folder, std::set<QString> only) : folder_(std::move(folder)), only_(std::move(only)) {
        window_.setWindowTitle(app::MyApp::kTitle);
        window_.setFixedSize(kWidth, kHeight);
        navigator_ = new fw::Navigator(&window_);
        navigator_->setGeometry(window_.rect());
        new fw::MessageBarHost(&window_);
        new fw::DialogLayer(&window_);
        window_.move(0, 0);
        window_.show();
        // Away from the window, so that nothing under the pointer shows its hover look.
        if (QScreen* screen = window_.screen()) QCursor::setPos(screen->geometry().bottomRight());
    }

    [[nodiscard]] bool wanted(const QString& name) const { return only_.empty() || only_.count(name) != 0; }
    // The picture the complaints from here on are about.
    void begin(const QString& name) { current_ = name; }
    [[nodiscard]] int failures() const { return failures_; }
    QWidget& window() { return window_; }

    // The page alone on the navigator, as it is opened.
    template <class P>
    P* open(P* page) {
        dialogs()->close();
        fw::MessageBarHost::of(&window_)->clear();
        navigator_->removeUntil(
            page, [](fw::Page*) { return false; }, fw::Transition::none());
        frames(2);
        // The pages it replaced go now, so that no name below finds one of theirs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page;
    }
    fw::Navigator* navigator() { return navigator_; }
    fw::DialogLayer* dialogs() { return fw::DialogLayer::find(&window_); }

    // The widget of that name on screen, or else any of that name.
    template <class T>
    T* find(const QString& name) {
        const QList<T*> all = window_.findChildren<T*>(name);
        for (T* w : all)
            if (w->isVisible()) return w;
        return all.isEmpty() ? nullptr : all.first();
    }
    void press(const QString& button) {
        if (auto* b = find<QAbstractButton>(button)) {
            b->click();
            frames(2);
        } else {
            complain(QStringLiteral("no button ") + button);
        }
    }
    void tab(const QString& bar, int index) {
        if (auto* t = find<QTabBar>(bar))
            t->setCurrentIndex(index);
        else
            complain(QStringLiteral("no tab bar ") + bar);
        frames(2);
    }
    void fill(const QString& field, const QString& text) {
        if (auto* f = find<QLineEdit>(field))
            f->setText(text);
        else
            complain(QStringLiteral("no field ") + field);
    }
    // Scrolls the scroll area around `w` until `w` is in view.
    void scrollTo(QWidget* w) {
        if (!w) return complain("nothing to scroll to");
        for (QWidget* up = w->parentWidget(); up; up = up->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                scroll->ensureWidgetVisible(w, 0, 16);
                frames(2);
                return;
            }
        complain(QStringLiteral("no scroll area around ") + w->objectName());
    }
    void clickWidget(QWidget* w) {
        if (!w) return complain("nothing to click");
        QTest::mouseClick(w, Qt::LeftButton);
        frames(2);
    }

    // Moves the clock on by `count` frames of 16 ms, letting the store answer between them.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            time_.advance(16ms);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    // Waits until `done` holds and the page shows no spinner, then lets its animations come
    // to rest. The store's replies are awaited first with the clock standing, so that the
    // picture is taken at the same moment of the page's own time on every run; only what
    // waits for that time (a countdown, a turning wheel) gets frames meanwhile (at most 20 s
    // of real time).
    bool settle(const std::function<bool()>& done = [] { return true; }) {
        const auto ready = [&] { return done() && !busyWidget(window_); };
        const bool ok = waitUntil(ready, 2000) || waitUntil(
                                                      [&] {
                                                          frames(1);
                                                          return ready();
                                                      },
                                                      20000);
        frames(90);  // its animations at rest: about a second and a half
        if (!ok) {
            QWidget* spinner = busyWidget(window_);
            complain(spinner ? QStringLiteral("still busy: %1 %2").arg(spinner->metaObject()->className(), spinner->objectName())
                             : QStringLiteral("the page did not reach its state"));
        }
        return ok;
    }

    void save(const QString& name) {
        QImage image = window_.grab().toImage().convertToFormat(QImage::Format_RGB888);
        // A display scaled above 1 draws more pixels; the pictures stay 1280 x 720.
        if (image.size() != QSize(kWidth, kHeight)) image = image.scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QString path = QDir(folder_).filePath(name + ".png");
        QImageWriter writer(path, "png");
        writer.setQuality(0);  // the smallest file; PNG stays lossless
        if (!writer.write(image)) {
            complain("could not write " + path + ": " + writer.errorString());
            return;
        }
        std::printf("%-24s %s\n", qPrintable(name), qPrintable(path));
        std::fflush(stdout);
    }
    void complain(const QString& what) {
        std::fprintf(stderr, "screenshot_tour: %s: %s\n", qPrintable(current_), qPrintable(what));
        ++failures_;
    }

private:
    QString folder_;
    std::set<QString> only_;
    QString current_;
    QWidget window_;
    fw::Navigator* navigator_ = nullptr;
    fw::VirtualTimeScope time_;
    int failures_ = 0;
};

bool visible(Tour& tour, const char* name) {
    auto* w = tour.find<QWidget>(name);
    return w && w->isVisible();
}

// The dialog on top, when it is the one named so (null: any dialog).
bool dialogShown(Tour& tour, const char* name = nullptr) {
    fw::DialogLayer* layer = tour.dialogs();
    QWidget* top = layer ? layer->current() : nullptr;
    return top && top->isVisible() && (!name || top->objectName() == name);
}

// ---- the pages ----

using Take = std::function<void(Tour&)>;

struct Shot {
    const char* name;
    const Account* signedIn;  // null: nobody
    // Brings the page to the state pictured; the window is saved afterwards.
    Take take;
};

// Settles until the widget named `ready` is on screen (null: until nothing loads).
void settleOn(Tour& tour, const char* ready) {
    if (ready)
        tour.settle([&] { return visible(tour, ready); });
    else
        tour.settle();
}

// A tab bar inside a page and the tab to pick, with what shows once it is there.
struct Inner {
    const char* bar = nullptr;
    int index = 0;
    const char* ready = nullptr;
};
void pick(Tour& tour, const Inner& inner) {
    if (!inner.bar) return;
    tour.tab(inner.bar, inner.index);
    settleOn(tour, inner.ready);
}

template <class P>
Take page(const char* ready = nullptr) {
    return [ready](Tour& t) {
        t.open(new P);
        settleOn(t, ready);
    };
}

// The page as `take` brings it, with text typed into its fields (name, text), so that the
// picture shows how typed text looks in each.
Take typed(Take take, std::vector<std::pair<const char*, QString>> fields) {
    return [take = std::move(take), fields = std::move(fields)](Tour& t) {
        take(t);
        for (const auto& [field, text] : fields) t.fill(field, text);
        t.frames(4);
    };
}

// The home shell on one of its tabs (by the bottom bar's button).
Take shellTab(const char* tab, const char* ready, Inner inner = {}) {
    return [=](Tour& t) {
        t.open(new app::HomeScreen);
        settleOn(t, "shellTabs");
        t.press(tab);
        settleOn(t, ready);
        pick(t, inner);
    };
}

// The dashboard on one of its tabs, once its figures have loaded.
Take dashboardTab(const char* tab, const char* ready) {
    return [=](Tour& t) {
        auto* dashboard = t.open(new app::AdminDashboard);
        t.settle([&] { return !dashboard->isLoading(); });
        if (!tab) return;
        t.press(tab);
        settleOn(t, ready);
    };
}

// The start-up error page as the module shows it in place of the app: the store's own
// message about a settings file that names some other file.
void startupError(Tour& tour, const QString& folder) {
    const QString previous = QDir::currentPath();
    QDir(folder).mkpath("Documents");
    QDir::setCurrent(folder);
    std::ofstream("Documents/zorvanta.db") << "Shopping list: rice, dal, chai\n";
    QString reason;
    try {
        cloud::openSqliteStore("Documents/zorvanta.db");
        reason = "The store opened after all";
    } catch (const cloud::Error& e) {
        reason = QString::fromStdString(e.message());
    }
    QDir::setCurrent(previous);
    // Filling the window, as the module's view holds it.
    auto* page = new fw::Page;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new app::StartupErrorPage(reason));
    tour.open(page);
    tour.settle();
}

std::vector<Shot> shots(const QString& scratch) {
    return {
        {"splash", nullptr,
         [](Tour& t) {
             t.open(new app::SplashScreen);
             t.frames(160);  // the logo has landed and the tagline shown; it leaves at 3 s
         }},
        {"login", nullptr,
         typed(page<app::LoginScreen>(), {{"emailField", "priya.sharma@example.in"}, {"passwordField", "priya-plays-7"}})},
        {"register", nullptr,
         typed(page<app::RegisterScreen>(), {{"usernameField", "Ananya Rao"},
                                             {"emailField", "ananya.rao@example.in"},
                                             {"phoneField", "+91 98765 43210"},
                                             {"passwordField", "ananya-wins-4"},
                                             {"confirmPasswordField", "ananya-wins-4"}})},
        {"startup-error", nullptr, [scratch](Tour& t) { startupError(t, scratch); }},
        {"shell-failure", &kNoRecord, page<app::HomeScreen>("shellFailure")},
        {"home", &kPlayer, page<app::HomeScreen>("shellTabs")},
        {"home-long-name", &kLongName, page<app::HomeScreen>("shellTabs")},
        {"exit-question", &kPlayer,
         [](Tour& t) {
             page<app::HomeScreen>("shellTabs")(t);
             t.navigator()->requestBack();
             settleOn(t, "exitDialog");
         }},
        {"games", &kPlayer, shellTab("tabGames", "shellTabs")},
        {"wallet", &kPlayer, shellTab("tabWallet", "walletContent")},
        {"wallet-withdraw", &kPlayer,
         [](Tour& t) {
             shellTab("tabWallet", "walletContent", {"walletTabs", 1, "withdrawalTab"})(t);
             t.fill("withdrawAmountField", "1000");
             // The tab scrolled so that the UPI field, under the amount, is in the picture too.
             t.scrollTo(t.find<QWidget>("upiField"));
             t.frames(4);
         }},
        {"deposit", &kPlayer, typed(page<app::QRCodeScreen>(), {{"amountField", "500"}})},
        {"profile", &kPlayer, shellTab("tabProfile", "profileScroll")},
        {"profile-history", &kPlayer, shellTab("tabProfile", "profileScroll", {"profileTabs", 1, "historyTab"})},
        {"profile-stats", &kPlayer, shellTab("tabProfile", "profileScroll", {"profileTabs", 2, "statsTab"})},
        {"help", &kPlayer, shellTab("tabHelp", "helpContent")},
        {"help-rules", &kPlayer, shellTab("tabHelp", "helpContent", {"helpTabs", 1})},
        {"help-support", &kPlayer, shellTab("tabHelp", "helpContent", {"helpTabs", 2})},
        {"aviator", &kPlayer, typed(page<app::AviatorGameScreen>(), {{"stakeField", "20"}})},
        {"color-prediction", &kPlayer, typed(page<app::ColorPredictionGameScreen>(), {{"stakeField", "150"}})},
        {"wingo", &kPlayer, page<app::WinGoScreen>("winGoGame")},
        {"wingo-custom", &kPlayer,
         [](Tour& t) {
             page<app::WinGoScreen>("winGoGame")(t);
             t.press("betCustom");
             t.settle([&] { return dialogShown(t); });
             t.fill("customAmountField", "75");
             t.frames(4);
         }},
        {"spin", &kPlayer, typed(page<app::SpinGameScreen>(), {{"betField", "100"}})},
        {"spin-history", &kPlayer,
         [](Tour& t) {
             page<app::SpinGameScreen>()(t);
             t.press("historyButton");
             settleOn(t, "spinHistoryDialog");
         }},
        {"admin-overview", &kAdmin, dashboardTab(nullptr, nullptr)},
        {"admin-deposits", &kAdmin, dashboardTab("tabDeposits", "requestsList")},
        {"admin-withdrawals", &kAdmin, dashboardTab("tabWithdrawals", "requestsList")},
        {"admin-users", &kAdmin, dashboardTab("tabUsers", "usersList")},
        {"admin-balance", &kAdmin,
         [](Tour& t) {
             dashboardTab("tabUsers", "usersList")(t);
             // The richest player's card, opened; then its balance dialog.
             QWidget* card = t.find<QWidget>("userCard_" + uidOf(kPlayer));
             t.clickWidget(card ? card->findChild<QWidget*>("userCardHeader") : nullptr);
             t.settle();
             if (auto* adjust = card ? card->findChild<QAbstractButton*>("adjustBalanceButton") : nullptr) adjust->click();
             settleOn(t, "adjustBalanceDialog");
             t.fill("amountField", "250");
             t.frames(4);
         }},
        {"admin-sign-out", &kAdmin,
         [](Tour& t) {
             dashboardTab(nullptr, nullptr)(t);
             t.press("signOutButton");
             t.settle([&] { return dialogShown(t); });
         }},
        {"admin-light", &kAdmin,
         [](Tour& t) {
             dashboardTab(nullptr, nullptr)(t);
             t.press("themeToggleButton");
             t.settle();
         }},
        {"profile-edit", &kPlayer,
         [](Tour& t) {
             shellTab("tabProfile", "profileScroll")(t);
             t.press("editButton");
             settleOn(t, "usernameField");
         }},
        {"profile-reset", &kPlayer,
         [](Tour& t) {
             shellTab("tabProfile", "profileScroll")(t);
             t.press("deleteAmountsButton");
             t.settle([&] { return dialogShown(t, "deleteDialog"); });
         }},
        {"wingo-rules", &kPlayer,
         [](Tour& t) {
             page<app::WinGoScreen>("winGoGame")(t);
             t.press("helpButton");
             settleOn(t, "howToPlayPanel");
         }},
        // Rounds played last: they change the player's balance and history.
        {"wingo-round", &kPlayer,
         [](Tour& t) {
             page<app::WinGoScreen>("winGoGame")(t);
             t.press("number7");
             settleOn(t, "timerBox");
         }},
        {"wingo-result", &kPlayer,
         [](Tour& t) {
             page<app::WinGoScreen>("winGoGame")(t);
             t.press("number3");
             t.settle([&] { return dialogShown(t, "resultDialog"); });
         }},
        {"spin-result", &kPlayer,
         [](Tour& t) {
             page<app::SpinGameScreen>()(t);
             t.fill("betField", "100");
             t.press("spinButton");
             t.settle([&] { return dialogShown(t, "spinResultDialog"); });
         }},
        {"color-result", &kPlayer,
         [](Tour& t) {
             page<app::ColorPredictionGameScreen>()(t);
             t.press("colorTileGreen");
             t.press("startButton");
             t.settle([&] { return dialogShown(t, "colorResultDialog"); });
         }},
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: screenshot_tour OUTPUT_FOLDER [NAME...]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    std::set<QString> only;
    for (int i = 2; i < argc; ++i) only.insert(QString::fromLocal8Bit(argv[i]));
    // A steady text cursor.
    QGuiApplication::styleHints()->setCursorFlashTime(0);

    QTemporaryDir scratch;
    if (!scratch.isValid()) return 1;
    const QString storeFolder = scratch.filePath("store");
    QDir().mkpath(storeFolder);
    ::setenv("ZORVANTA_STORE", QDir(storeFolder).filePath("store.db").toLocal8Bit().constData(), 1);
    ::setenv("XDG_CONFIG_HOME", scratch.filePath("config").toLocal8Bit().constData(), 1);

    const std::vector<Shot> tourShots = shots(scratch.filePath("elsewhere"));
    for (const QString& name : only) {
        if (std::none_of(tourShots.begin(), tourShots.end(), [&](const Shot& shot) { return name == shot.name; })) {
            std::fprintf(stderr, "screenshot_tour: no picture is called %s; there are:", qPrintable(name));
            for (const Shot& shot : tourShots) std::fprintf(stderr, " %s", shot.name);
            std::fprintf(stderr, "\n");
            return 2;
        }
    }

    int failures = 0;
    {
        engine::Messenger messenger;
        engine::EngineView view;
        std::vector<std::unique_ptr<engine::PluginRegistrar>> registrars;
        for (auto reg : {plugins::DatabasePluginRegister, plugins::AuthPluginRegister, plugins::CorePluginRegister}) {
            registrars.push_back(std::make_unique<engine::PluginRegistrar>("p", messenger, view, storeFolder.toStdString()));
            reg(*registrars.back());
        }
        clients::setMessenger(&messenger);
        try {
            runTask(clients::App::initializeApp());
            app::prepareFramework(SOURCE_DIR);
            seedStore();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "screenshot_tour: could not prepare the store: %s\n", e.what());
            return 1;
        }
        {
            Tour tour(folder, only);
            for (const Shot& shot : tourShots) {
                if (!tour.wanted(shot.name)) continue;
                tour.begin(shot.name);
                // The same draws for each picture on every run, whichever others are taken.
                fw::PseudoRandom seeded(20261216);
                fw::Random* previous = fw::Random::install(&seeded);
                try {
                    if (shot.signedIn)
                        signIn(*shot.signedIn);
                    else
                        clients::Auth::instance().restore(std::nullopt);
                    shot.take(tour);
                    tour.save(shot.name);
                } catch (const std::exception& e) {
                    tour.complain(QString::fromUtf8(e.what()));
                }
                fw::Random::install(previous);
            }
            tour.open(new fw::Page);
            failures = tour.failures();
        }
        // What the closed pages left running ends before the plug-ins go.
        QCoreApplication::processEvents();
        waitUntil([] { return clients::callsInFlight() == 0; }, 15000);
        registrars.clear();
        clients::setMessenger(nullptr);
    }
    return failures == 0 ? 0 : 1;
}

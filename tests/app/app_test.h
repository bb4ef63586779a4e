#pragma once

// A fixture for the app's pages: a temporary store behind the host's real
// database, accounts and core plug-ins (an SQLite file, or a database on the test
// server when the suite runs on PostgreSQL: see pluginSuiteBackend), the framework prepared with the
// repository's assets, virtual time, and a 1280 x 720 window whose navigator
// (with its message bars and dialog layer) holds the page under test.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QColor>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStyleHints>
#include <QTest>
#include <QWidget>

#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auth_client.h"
#include "auth_service.h"
#include "database_client.h"
#include "home/home_screen.h"
#include "message_bar_host.h"
#include "models/user_model.h"
#include "my_app.h"
#include "navigator.h"
#include "page.h"
#include "page_harness.h"
#include "run_task.h"
#include "store_backend.h"
#include "temp_dir.h"
#include "test_store.h"
#include "virtual_time_scope.h"

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

class AppTest : public ::testing::Test, protected harness::PluginHost {
protected:
    TempDir dir;
    std::unique_ptr<harness::PageWindow> window;
    fw::Navigator* navigator = nullptr;
    std::unique_ptr<fw::VirtualTimeScope> time;
    QStringList barsShown;  // every bar, also those that came and went while waiting
    struct ShownBar {
        QString text;
        QColor background;
    };
    std::vector<ShownBar> shownBars;  // the same, with their colours

    std::optional<TestStore> server;                  // the test's database when the suite runs on the server
    std::string programUri;                           // the server's store as the programs' role reaches it
    std::unique_ptr<cloud::StoreBackend> elsewhere_;  // see elsewhere()

    // The store the plug-ins open (a file or a URI): the fixture's own, unless a test
    // shares another's. On the server the plug-ins connect as the programs' role, as the
    // app does, so every write a page makes passes the store's access rules.
    virtual std::string storeLocation() const { return server ? programUri : (dir.path() / "store.db").string(); }
    // The store as other programs and the console reach it: the tests' seeding and second
    // writers (on the server: the superuser, which the access rules let through).
    virtual std::string elsewhereLocation() const { return server ? server->location() : storeLocation(); }
    [[nodiscard]] bool onServer() const { return server.has_value(); }

    // On the server: what a lost link or a server restart does to the programs. Every
    // connection of the programs' role to this test's database is cut and new ones are
    // refused, while the tests' own handles (the superuser, as another machine's program)
    // still get in; letProgramsBackIn() ends it.
    void cutProgramsOff() {
        server->superuserExec("REVOKE CONNECT ON DATABASE \"" + server->databaseName() + "\" FROM PUBLIC");
        server->superuserExec(std::string("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
                                          "AND usename = '") +
                              kProgramRole + "'");
    }
    void letProgramsBackIn() { server->superuserExec("GRANT CONNECT ON DATABASE \"" + server->databaseName() + "\" TO PUBLIC"); }

    // A fixture that adds to SetUp returns when this one skipped the test (IsSkipped()).
    void SetUp() override {
        if (pluginSuiteBackend() == StoreKind::Postgres) {
            if (!testServerUri()) GTEST_SKIP() << kNoTestServer;
            server.emplace(StoreKind::Postgres);
            programUri = server->prepareForPrograms();
        }
        ::setenv("ZORVANTA_STORE", storeLocation().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
        startPlugins(dir.path());
        runTask(clients::App::initializeApp());
        app::prepareFramework(SOURCE_DIR);

        window = std::make_unique<harness::PageWindow>();
        navigator = window->navigator;
        QObject::connect(fw::MessageBarHost::of(window.get()), &fw::MessageBarHost::barShown, window.get(), [this](fw::MessageBar* bar) {
            barsShown << bar->text();
            shownBars.push_back({bar->text(), bar->options().background});
        });
        time = std::make_unique<fw::VirtualTimeScope>();
    }

    void TearDown() override {
        time.reset();
        window.reset();
        // The awaits the closed pages end unwind from the event loop; what those pages sent
        // (a booking that outlives its page included) reaches its coroutine while the store
        // is still there. So no coroutine is left waiting when the test ends.
        QCoreApplication::processEvents();
        waitUntil([] { return clients::callsInFlight() == 0; }, 15000);
        stopPlugins();
        elsewhere_.reset();
        clients::Auth::instance().restore(std::nullopt);
    }

    // Puts `page` on the navigator without a transition.
    template <class P>
    P* show(P* page) {
        navigator->push(page, fw::Transition::none());
        settle();
        return page;
    }

    // Lets replies from the store arrive (real time, bounded) and advances virtual time a little.
    void settle(int ms = 50) {
        waitUntil([] { return false; }, ms);
        time->advance(std::chrono::milliseconds(20));
        QCoreApplication::processEvents();
    }
    // Waits (real time) until `done` holds, advancing virtual time in 16 ms frames meanwhile.
    bool settleUntil(const std::function<bool()>& done, int ms = 15000) {
        return waitUntil(
            [&] {
                time->advance(std::chrono::milliseconds(16));
                return done();
            },
            ms);
    }

    // A registered player with a users document, signed in.
    app::UserModel createPlayer(const std::string& email = "player@example.com", const std::string& password = "secret1",
                                const std::string& name = "Player One") {
        auto model = runTask(app::UserModel::registerUser(email, password, name));
        if (!model) throw std::runtime_error("could not register the test player");
        return *model;
    }
    // An administrator as the login page knows one (listed in "admin", which the console
    // keeps, with the account the console makes), signed in.
    clients::User createAdministrator(const std::string& email = "admin@example.com") {
        storeDoc("admin", email, cloud::Map{{"email", cloud::Value(email)}});
        cloud::createAccount(elsewhere().accounts(), email, "secret1");
        return runTask(clients::Auth::instance().signInWithEmailAndPassword(email, "secret1"));
    }
    // Whether the home shell is anywhere on the navigator.
    bool homeShown() const {
        for (fw::Page* p : navigator->pages())
            if (dynamic_cast<app::HomeScreen*>(p)) return true;
        return false;
    }
    void signOut() { runTask(clients::Auth::instance().signOut()); }

    // What is stored, and the fixture's seeding, through a handle of the tests' own (as the
    // console reaches the store): whoever the page has signed in, or nobody.
    cloud::DocumentSnapshot storedDoc(const std::string& collection, const std::string& id) {
        return elsewhere().database().get({collection, id});
    }
    void storeDoc(const std::string& collection, const std::string& id, cloud::Map data) {
        elsewhere().database().commit({cloud::Write::set({collection, id}, std::move(data))});
    }
    // The stored value of a player's key (null when absent).
    cloud::Value stored(const std::string& id, const char* key) {
        const cloud::DocumentSnapshot snapshot = storedDoc("users", id);
        const cloud::Value* v = snapshot.field(key);
        return v ? *v : cloud::Value();
    }
    cloud::StoreBackend& elsewhere() {
        if (!elsewhere_) elsewhere_ = cloud::openStore(elsewhereLocation());
        return *elsewhere_;
    }
    // An update by another program on the same store, through a handle of its own, as the
    // console or a second instance writes: a page learns of it only as of any other
    // process's commit. Nothing runs on the event loop meanwhile.
    void writeElsewhere(const std::string& collection, const std::string& id, cloud::Map change) {
        const auto other = cloud::openStore(elsewhereLocation());
        other->database().commit({cloud::Write::update({collection, id}, std::move(change))});
    }

    template <class T>
    T* find(const char* objectName) {
        return window->findChild<T*>(objectName);
    }
    // The texts of every visible message bar shown or waiting.
    QString messageBarText() {
        auto* host = fw::MessageBarHost::of(window.get());
        return host && host->current() ? host->current()->text() : QString();
    }
    // Lets every waiting message bar take its turn.
    void showAllBars() {
        for (int i = 0; i < 60; ++i) time->advance(std::chrono::milliseconds(250));
    }
    // The texts of shownBars, once every waiting bar has had its turn.
    std::vector<QString> barTexts() {
        showAllBars();
        std::vector<QString> out;
        for (const auto& b : shownBars) out.push_back(b.text);
        return out;
    }
    void clearBars() { fw::MessageBarHost::of(window.get())->clear(); }
    // The dialog on top, or null.
    QWidget* dialog() {
        auto* layer = fw::DialogLayer::find(window.get());
        return layer ? layer->current() : nullptr;
    }
    // The text of the label `name` in the dialog on top, or "<none>".
    QString dialogText(const char* name) {
        auto* label = dialog() ? dialog()->findChild<QLabel*>(name) : nullptr;
        return label ? label->text() : QString("<none>");
    }
    // Runs SQL on the store behind the plug-ins (the first form on SQLite, the second on
    // the server): the only way to make it refuse a write.
    void onStore(const char* sql, const char* serverSql) {
        if (onServer()) return server->superuserExec(serverSql);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir.path() / "store.db").c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }
    static void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->clear();
        QTest::keyClicks(field, text);
    }
    static void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // A click at a point of the window, on whatever button is there now (none: nothing).
    void clickAt(QPoint at) {
        QWidget* w = window->childAt(at);
        while (w && !qobject_cast<QAbstractButton*>(w)) w = w->parentWidget();
        if (w) QTest::mouseClick(w, Qt::LeftButton, {}, w->mapFrom(window.get(), at));
    }
    // The platform's double-click interval.
    static std::chrono::milliseconds doubleClickInterval() {
        return std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    }
    // A person's deliberate click: a card of a live list takes a press only once it has stood
    // where it is for longer than a double-click, so the click comes after that.
    void deliberateClick(QAbstractButton* button) {
        for (QWidget* w = button; w; w = w->parentWidget())
            if (w->objectName().contains("Card_")) {
                time->advance(doubleClickInterval() + std::chrono::milliseconds(1));
                break;
            }
        click(button);
    }
};

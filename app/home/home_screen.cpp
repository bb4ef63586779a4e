/*
 * Runs the signed-in shell as a body stack of up to three pages: a loading spinner, a failure
 * panel, and, once the player's record has been read, a stack of five tabs. A bottom bar sits
 * under the body. The constructor builds the spinner, the panel and the bar, then starts
 * _loadUserData. That method shows the spinner, reads users/<uid> and ends in showTabs or
 * showFailure. State holds the selection, the record and the widget pointers all of these share.
 * Back asks in a dialog whether to quit, and the failure panel offers another try or a sign-out to
 * the login page.
 */
#include "home/home_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <optional>

#include "accounts/login_screen.h"
#include "app_log.h"
#include "auth_client.h"
#include "colors.h"
#include "database_client.h"
#include "dialog_layer.h"
#include "home/bottom_bar.h"
#include "home/game_list_screen.h"
#include "home/home_palette.h"
#include "home/home_tab.h"
#include "home/page_links.h"
#include "icons.h"
#include "models/user_model.h"
#include "navigator.h"
#include "start/closing_page.h"
#include "games/open_rounds.h"
#include "widgets/loading_view.h"
#include "widgets/paint_helpers.h"
#include "widgets/plain_label.h"
#include "widgets/progress_indicator.h"
#include "widgets/tight_layout.h"

namespace app {

// _isLoading stays true until a read succeeds, which is what lets "Try again" read again after a
// failure. _selectedIndex is kept apart from the tabs so a bar tap made before they exist still
// picks the tab shown first.
struct HomeScreen::State {
    int _selectedIndex = 0;
    // Empty until a read has succeeded.
    std::optional<UserModel> _userData;
    bool _isLoading = true;

    HomeBottomBar* bar = nullptr;
    QStackedWidget* body = nullptr;
    QWidget* loading = nullptr;
    QWidget* failure = nullptr;
    QLabel* failureReason = nullptr;
    QPushButton* retry = nullptr;
    QPushButton* toLogin = nullptr;
    QStackedWidget* tabs = nullptr;  // made once the record has been read
};

namespace {

QLabel* text(const QString& content, int pixelSize, const QColor& color, int weight = QFont::Normal) {
    auto* label = plainLabel(content);
    label->setFont(paint::font(pixelSize, weight));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(home::css(color)));
    return label;
}

QPushButton* textButton(const QString& label, const QString& name, const QColor& color, int weight) {
    auto* button = new QPushButton(label);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(paint::font(14, weight));
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; border-radius: 8px; padding: 8px 14px; }"
                       "QPushButton:hover { background: %2; }")
            .arg(home::css(color), home::css(fw::colors::white10)));
    return button;
}

}  // namespace

HomeScreen::HomeScreen() : state_(std::make_unique<State>()) {
    setObjectName("homeShell");
    home::fillWithPageBackground(this, false);
    State& s = *state_;

    // Pages are added in order: loading at index 0, failure at 1, and the tabs later at 2.
    s.body = new QStackedWidget;
    s.body->setObjectName("shellBody");

    auto* indicator = new ProgressIndicator(
        {.diameter = 36, .stroke = 4.0, .colour = fw::colors::pinkAccent, .motion = progress::chase, .margin = 0.0, .cap = Qt::FlatCap});
    indicator->setObjectName("progressIndicator");
    s.loading = loadingView("shellLoading", indicator);
    s.body->addWidget(s.loading);

    s.failure = new QWidget;
    s.failure->setObjectName("shellFailure");
    auto* column = new QVBoxLayout(s.failure);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(12);
    QLabel* icon = fw::Icons::label("cloud_off", 56, fw::colors::grey);
    icon->setStyleSheet("background: transparent;");
    column->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel* title = text("Your data could not be loaded", 20, fw::colors::white, QFont::Bold);
    title->setObjectName("failureTitle");
    column->addWidget(title, 0, Qt::AlignHCenter);
    s.failureReason = text(QString(), 14, fw::colors::grey400);
    s.failureReason->setObjectName("failureReason");
    s.failureReason->setWordWrap(true);
    s.failureReason->setAlignment(Qt::AlignCenter);
    s.failureReason->setMaximumWidth(520);
    // Selectable so the player can copy the reason, which may be an exception's text.
    s.failureReason->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(s.failureReason, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    s.toLogin = textButton("Back to login", "backToLoginButton", fw::colors::grey, QFont::Medium);
    s.retry = textButton("Try again", "retryButton", fw::colors::white, QFont::Bold);
    s.retry->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 8px; padding: 8px 18px; }"
                       "QPushButton:hover { background: %2; } QPushButton:disabled { background: %3; }")
            .arg(home::css(fw::colors::pinkAccent), home::css(fw::colors::pinkAccent400), home::css(fw::colors::grey700)));
    buttons->addWidget(s.toLogin);
    buttons->addWidget(s.retry);
    column->addLayout(buttons);
    column->setAlignment(buttons, Qt::AlignHCenter);
    s.body->addWidget(s.failure);
    // Retry runs the same load. It does nothing once the tabs exist, because _isLoading is false
    // by then.
    connect(s.retry, &QPushButton::clicked, this, [this] { _loadUserData(); });
    connect(s.toLogin, &QPushButton::clicked, this, [this] { backToLogin(); });

    s.bar = new HomeBottomBar({{"Home", "home", "tabHome"},
                               {"Games", "sports_esports", "tabGames"},
                               {"Wallet", "account_balance_wallet", "tabWallet"},
                               {"Profile", "person", "tabProfile"},
                               {"Help", "help_center", "tabHelp"}});
    // The bar starts on index 0, the same index showTabs later applies to the tab stack.
    s.bar->setSelected(s._selectedIndex);
    s.bar->onTap = [this](int index) { _onItemTapped(index); };

    auto* page = tightLayout<QVBoxLayout>(0, this);
    page->addWidget(s.body, 1);
    page->addWidget(s.bar);

    // Started at construction, so the shell opens on the spinner.
    _loadUserData();
}

HomeScreen::~HomeScreen() = default;

QCoro::Task<> HomeScreen::_loadUserData() {
    // The record is read once per shell; the tabs then live on with it.
    if (!state_->_isLoading) co_return;
    // Also re-enables both failure buttons, which backToLogin disables.
    showLoading();
    try {
        const std::optional<clients::User> user = clients::Auth::instance().currentUser();
        if (!user) {
            showFailure("No player is signed in.");
            co_return;
        }
        // Copied before the await so the path does not depend on user after the coroutine resumes.
        const std::string uid = user->uid;
        const clients::DocumentReference ref = clients::Database::instance().collection("users").doc(uid);
        // Stops here when the shell has been closed meanwhile: nothing below touches it then.
        const cloud::DocumentSnapshot snapshot = co_await guard(ref.get());
        if (!snapshot.exists) {
            // The message names the exact path read, users/ followed by the uid, so a missing
            // record can be traced.
            showFailure(QString::fromStdString("No player record was found for this account (users/" + uid + ")."));
            co_return;
        }
        // Any std::exception thrown between the read and showTabs lands in the catch below, which
        // logs it and shows its what() text.
        UserModel model = UserModel::fromJson(snapshot.data, uid);
        state_->_userData = std::move(model);
        // Cleared before showTabs so that any later call returns at the first check.
        state_->_isLoading = false;
        showTabs();
    } catch (const std::exception& e) {
        qCWarning(app::lcApp, "Error loading user data: %s", e.what());
        showFailure(QString::fromUtf8(e.what()));
    }
}

void HomeScreen::showLoading() {
    State& s = *state_;
    // Both are re-enabled on every load, undoing the disabling done by backToLogin.
    s.retry->setEnabled(true);
    s.toLogin->setEnabled(true);
    s.body->setCurrentWidget(s.loading);
}

void HomeScreen::showFailure(const QString& reason) {
    State& s = *state_;
    s.failureReason->setText(reason);
    s.body->setCurrentWidget(s.failure);
}

void HomeScreen::showTabs() {
    State& s = *state_;
    // The tabs are built at most once.
    if (s.tabs) return;
    // All five at once, kept for as long as the shell lives; only the selected one shows.
    s.tabs = new QStackedWidget;
    s.tabs->setObjectName("shellTabs");
    // The constructor takes the optional by value, so this tab keeps its own copy of the record as
    // read.
    s.tabs->addWidget(new HomeScreenContent(s._userData));
    s.tabs->addWidget(new GameListScreen);
    s.tabs->addWidget(links::walletTab());
    s.tabs->addWidget(links::profileTab());
    s.tabs->addWidget(links::helpTab());
    // Applies an index the bar may have changed while loading, so the bar and the shown tab agree.
    s.tabs->setCurrentIndex(s._selectedIndex);
    s.body->addWidget(s.tabs);
    s.body->setCurrentWidget(s.tabs);
}

void HomeScreen::_onItemTapped(int index) {
    State& s = *state_;
    s._selectedIndex = index;
    s.bar->setSelected(index);
    // Before the tabs exist, only the stored index and the bar change.
    if (s.tabs) s.tabs->setCurrentIndex(index);
}

bool HomeScreen::onBackRequested() {
    // The dialog runs on its own. Returning at once hands the back press over to leaveOnConfirm.
    leaveOnConfirm();
    return true;
}

QCoro::Task<> HomeScreen::leaveOnConfirm() {
    const bool leave = co_await guard(_onWillPop());
    // Only while the shell is the page on screen: a direct close, not another back request.
    if (leave && navigator() && navigator()->top() == this) navigator()->pop();
}

QCoro::Task<bool> HomeScreen::_onWillPop() {
    fw::DialogLayer* layer = fw::DialogLayer::of(this);
    auto* box = new QFrame;
    box->setObjectName("exitDialog");
    box->setFixedWidth(340);
    box->setStyleSheet(QStringLiteral("QFrame#exitDialog { background: %1; border: 1px solid %2; border-radius: 20px; }")
                           .arg(home::css(home::surface), home::css(fw::colors::pinkAccent)));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 24, 16, 12);
    column->setSpacing(16);
    column->addWidget(text("Exit Application", 20, fw::colors::white, QFont::Bold));
    QLabel* question = text("Do you want to exit the app?", 15, fw::colors::white70);
    question->setWordWrap(true);
    column->addWidget(question);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    buttons->addStretch(1);
    QPushButton* cancel = textButton("Cancel", "exitCancel", fw::colors::grey, QFont::Medium);
    QPushButton* exit = textButton("Exit", "exitConfirm", fw::colors::pinkAccent, QFont::Bold);
    buttons->addWidget(cancel);
    buttons->addWidget(exit);
    column->addLayout(buttons);

    // Cancel answers false, so the shell stays.
    connect(cancel, &QPushButton::clicked, box, [layer, box] { layer->close(box, QVariant(false)); });
    connect(exit, &QPushButton::clicked, box, [layer, box] {
        QWidget* window = box->window();
        // Answers true to the _onWillPop awaiting the dialog before the window is asked to close.
        layer->close(box, QVariant(true));
        // The host ends when its window has closed.
        window->close();
    });

    const std::optional<QVariant> answer = co_await guard(layer->show(box, true));
    // No answer counts as staying, the same as Cancel.
    co_return answer && answer->toBool();
}

QCoro::Task<> HomeScreen::backToLogin() {
    // Both buttons are off while signing out, so a second click cannot start another sign-out.
    // showLoading turns them back on.
    state_->retry->setEnabled(false);
    state_->toLogin->setEnabled(false);
    try {
        // A round a closed game page handed over is booked under this account first.
        co_await guard(rounds::settled(kCloseBound));
        co_await guard(clients::Auth::instance().signOut());
    } catch (const std::exception& e) {
        // The login page is still the way on: signing in there replaces the session.
        qCWarning(app::lcApp, "Error signing out: %s", e.what());
    }
    // Runs whether or not signing out threw. It is skipped only when the shell no longer has a
    // navigator.
    if (fw::Navigator* nav = navigator()) nav->replace(new LoginScreen);
}

}  // namespace app

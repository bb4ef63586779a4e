/*
 * Builds and runs the administrator's page: a header with theme, refresh and sign-out actions, a
 * tab strip, and a stacked body that switches between a busy view and the tab area. State fields
 * such as the loading flag, the dark-mode flag and the loaded figures are pushed into the widgets
 * by rebuild, which every state change calls. setBusy counts nested busy phases so that the view
 * stays busy until the last phase ends. A theme change runs the chosen scheme down the whole
 * widget tree. Signing out asks for confirmation in a dialog layer and then awaits the auth
 * client.
 */
#include "admin/admin_dashboard.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "accounts/login_screen.h"
#include "admin/admin_widgets.h"
#include "admin/requests_tab.h"
#include "admin/users_tab.h"
#include "auth_client.h"
#include "colors.h"
#include "database_client.h"
#include "dialog_layer.h"
#include "format.h"
#include "icons.h"
#include "navigator.h"
#include "widgets/loading_view.h"
#include "widgets/message_bars.h"
#include "widgets/money_text.h"
#include "widgets/page_controls.h"
#include "widgets/tight_layout.h"

namespace app {
namespace {

using namespace std::chrono_literals;
namespace c = fw::colors;
using admin::Scheme;

// The caller sets the icon, except for the theme button, whose icon rebuild sets. Auto-raise keeps
// the button flat on the header until the pointer is over it.
QToolButton* headerAction(const char* name, const QString& tooltip) {
    QToolButton* button = roundIconButton(QString::fromLatin1(name), QString(), tooltip, {.hover = QColor(255, 255, 255, 40)});
    button->setAutoRaise(true);
    return button;
}

// White on the header, dimmed while the action is disabled.
QIcon headerIcon(const QString& name) {
    // The disabled pixmap matters because rebuild disables refresh and sign-out while loading, and
    // Qt then draws the dimmed version.
    QIcon icon = fw::Icons::icon(name, 24, c::white);
    icon.addPixmap(fw::Icons::pixmap(name, 24, c::white38), QIcon::Disabled);
    return icon;
}

// Thin scroll bars that sit on either scheme.
QString scrollBarStyle(const Scheme& s) {
    // The handle colour is written as #aarrggbb. The zero-height add-line and sub-line rules
    // remove the arrow buttons, so the bar is only a track and a handle.
    return QStringLiteral(
               "QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }"
               "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 32px; margin: 2px; }"
               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
               "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
        .arg((s.dark ? c::white30 : c::black26).name(QColor::HexArgb));
}

}  // namespace

// buildView must run first because both applyScheme and rebuild reach into the widgets it creates.
AdminDashboard::AdminDashboard()
    : database_(clients::Database::instance()), auth_(clients::Auth::instance()), _lastRefreshed(QDateTime::currentDateTime()) {
    setObjectName("adminDashboard");
    buildView();
    setStyleSheet(scrollBarStyle(Scheme::of(_isDarkMode)));
    admin::applyScheme(this, Scheme::of(_isDarkMode));
    rebuild();
}

// The trim is posted to the event loop rather than run here, so it runs after the child widgets
// have been deleted, which happens after this destructor body. The lambda captures nothing, so it
// does not depend on this object still existing.
AdminDashboard::~AdminDashboard() {
#ifdef __GLIBC__
    // The pages' rows and the live results were many small blocks, which the allocator
    // keeps for reuse; once the widgets are gone too, hand the free memory back.
    QTimer::singleShot(0, [] { malloc_trim(0); });
#endif
}

// The locale is fixed, so the month name and the AM/PM marker do not change with the system
// locale.
QString AdminDashboard::formatRefreshTime(const QDateTime& time) {
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(time, QStringLiteral("MMM dd, yyyy - hh:mm:ss AP"));
}

bool AdminDashboard::onBackRequested() { return true; }

// Statistics load only on the first show. Later shows, such as after the window is restored, do
// not start another load. The returned task is not awaited.
void AdminDashboard::showEvent(QShowEvent* event) {
    fw::Page::showEvent(event);
    if (started_) return;
    started_ = true;
    _loadDashboardStats();
}

// The page paints its own scheme background across its whole rectangle, so a theme switch repaints
// it.
void AdminDashboard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Scheme::of(_isDarkMode).background);
}

void AdminDashboard::buildView() {
    auto* page = tightLayout<QVBoxLayout>(0, this);

    // Header: the title and the three actions on the primary colour, flat.
    auto* header = new admin::Surface([](const Scheme& s) { return s.primary; }, 0);
    header_ = header;
    header->setFixedHeight(60);
    auto* bar = new QHBoxLayout(header);
    bar->setContentsMargins(20, 0, 12, 0);
    bar->setSpacing(4);
    bar->addWidget(admin::named(new admin::Text("Gaming Admin Dashboard", 20, QFont::Bold, admin::fixed(c::white)), "dashboardTitle"));
    bar->addStretch();
    themeButton_ = headerAction("themeToggleButton", "Toggle Theme");
    refreshButton_ = headerAction("refreshButton", "Refresh Data");
    refreshButton_->setIcon(headerIcon("refresh"));
    signOutButton_ = headerAction("signOutButton", "Sign Out");
    signOutButton_->setIcon(headerIcon("exit_to_app"));
    bar->addWidget(themeButton_);
    bar->addWidget(refreshButton_);
    bar->addWidget(signOutButton_);
    connect(themeButton_, &QToolButton::clicked, this, [this] { _toggleTheme(); });
    connect(refreshButton_, &QToolButton::clicked, this, [this] { _refreshData(); });
    connect(signOutButton_, &QToolButton::clicked, this, [this] { _signOut(); });
    page->addWidget(header);

    // The tab order must match the Tab enum and the page order in tabs_, because selectTab passes
    // the strip's index straight to tabs_.
    _tabController = admin::named(new admin::TabStrip({"Overview", "Deposits", "Withdrawals", "Users"}), "adminTabStrip");
    const char* tabNames[] = {"tabOverview", "tabDeposits", "tabWithdrawals", "tabUsers"};
    for (int i = 0; i < 4; ++i) _tabController->tab(i)->setObjectName(tabNames[i]);
    _tabController->onChanged = [this](int index) { selectTab(index); };
    page->addWidget(_tabController);

    // Page 0 of body_ is the loading view and page 1 is the tab area; rebuild picks between them
    // by index.
    body_ = new QStackedWidget;
    page->addWidget(body_, 1);

    // The busy view.
    body_->addWidget(loadingView(
        "loadingView", admin::named(new admin::Spinner(44), "loadingProgress"),
        admin::named(new admin::Text("Loading dashboard data...", 16, QFont::Normal, [](const Scheme& s) { return s.subtleText; }),
                     "loadingText"),
        16));

    // The tab area under the time of the last load.
    auto* content = new QWidget;
    auto* contentColumn = tightLayout<QVBoxLayout>(0, content);
    lastRefreshedLabel_ =
        admin::named(new admin::Text(QString(), 12, QFont::Normal, [](const Scheme& s) { return s.subtleText; }), "lastRefreshedLabel");
    lastRefreshedLabel_->setItalic(true);
    lastRefreshedLabel_->setContentsMargins(16, 8, 16, 0);
    contentColumn->addWidget(lastRefreshedLabel_);
    tabs_ = new QStackedWidget;
    // The insertion order gives overview 0, deposits 1, withdrawals 2 and users 3, which matches
    // the Tab enum that rebuild compares against.
    tabs_->addWidget(_buildOverviewTab());
    depositRequests_ = _buildDepositRequestsTab();
    withdrawalRequests_ = _buildWithdrawalRequestsTab();
    users_ = _buildUserManagementTab();
    tabs_->addWidget(depositRequests_);
    tabs_->addWidget(withdrawalRequests_);
    tabs_->addWidget(users_);
    contentColumn->addWidget(tabs_, 1);
    body_->addWidget(content);
}

void AdminDashboard::rebuild() {
    // Awaited tasks can finish after the page has closed. Their rebuild calls then stop here
    // instead of touching torn-down state.
    if (isClosed()) return;
    // Both actions stay disabled while busy, so a second refresh or a sign-out cannot start in the
    // middle of a load.
    refreshButton_->setEnabled(!_isLoading);
    signOutButton_->setEnabled(!_isLoading);
    // The icon shows the mode a click switches to: light_mode while dark.
    themeButton_->setIcon(headerIcon(_isDarkMode ? "light_mode" : "dark_mode"));
    themeButton_->setProperty("iconName", _isDarkMode ? "light_mode" : "dark_mode");
    lastRefreshedLabel_->setText(QStringLiteral("Last refreshed: ") + formatRefreshTime(_lastRefreshed));
    totalUsersCard_->setValue(QString::number(_totalUsers));
    activeGamersCard_->setValue(QString::number(_activeGamers));
    walletBalanceCard_->setValue(rupees(_totalBalance));
    // One card shows the combined count, for example 3 pending deposits plus 2 pending withdrawals
    // gives 5.
    pendingRequestsCard_->setValue(QString::number(_pendingDeposits + _pendingWithdrawals));

    // The shown live tab keeps its one query across busy phases and changes of scheme;
    // the others do not listen. A tab whose query failed starts it afresh here.
    const int shown = _tabController->index();
    // For example, with Withdrawals shown (index 2), the withdrawal tab listens and the deposit
    // and users tabs stop if they were listening. With Overview shown (index 0), no live tab
    // matches, so all three stop.
    auto follow = [shown](auto* tab, int index) {
        if (shown == index)
            tab->listen();
        else if (tab->isListening())
            tab->stop();
    };
    follow(depositRequests_, depositsTab);
    follow(withdrawalRequests_, withdrawalsTab);
    follow(users_, usersTab);
    // Last, so that the view that comes up already shows the state.
    body_->setCurrentIndex(_isLoading ? 0 : 1);
    update();
}

// The count is clamped at zero, so an unmatched false cannot make it negative. For example, an
// approval sets it to 1 and a load inside it to 2; the load's end leaves 1 and the view stays busy
// until the approval's end brings it to 0.
void AdminDashboard::setBusy(bool busy) {
    busyCount_ = std::max(0, busyCount_ + (busy ? 1 : -1));
    _isLoading = busyCount_ > 0;
    rebuild();
}

// The index comes from the tab strip's onChanged. rebuild then moves listening to the newly shown
// live tab.
void AdminDashboard::selectTab(int index) {
    tabs_->setCurrentIndex(index);
    rebuild();
}

// Late coroutine errors arriving after the page has closed are dropped here.
void AdminDashboard::showMessage(const QString& text, const QColor& background, std::chrono::milliseconds duration) {
    if (isClosed()) return;
    bars::show(this, bars::square(text, background, duration));
}

void AdminDashboard::showMessage(const QString& text, std::chrono::milliseconds duration) {
    // With no colour given, the message bar's default background is used.
    showMessage(text, fw::MessageBar::Options().background, duration);
}

// The style sheet is replaced before the tree walk. rebuild follows to swap the theme icon and
// repaint the background.
void AdminDashboard::_toggleTheme() {
    _isDarkMode = !_isDarkMode;
    setStyleSheet(scrollBarStyle(Scheme::of(_isDarkMode)));
    admin::applyScheme(this, Scheme::of(_isDarkMode));
    rebuild();
}

QCoro::Task<> AdminDashboard::_signOut() {
    // The scheme is taken once here and applied to the box before it is shown, because the box is
    // not yet inside the themed tree.
    const Scheme& scheme = Scheme::of(_isDarkMode);
    auto* box = admin::named(new admin::Surface([](const Scheme& s) { return s.dialog; }, 16), "signOutDialog");
    box->setFixedWidth(380);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 24, 16, 12);
    column->setSpacing(16);
    column->addWidget(new admin::Text("Sign Out", 20, QFont::Bold, [](const Scheme& s) { return s.text; }));
    auto* question = new admin::Text("Are you sure you want to sign out?", 14, QFont::Normal, [](const Scheme& s) { return s.text; });
    question->setWordWrap(true);
    column->addWidget(question);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = admin::named(new admin::TextButton("Cancel", admin::fixed(c::blue)), "cancelSignOutButton");
    auto* confirm = admin::named(new admin::TextButton("Sign Out", admin::fixed(c::red)), "confirmSignOutButton");
    actions->addWidget(cancel);
    actions->addWidget(confirm);
    column->addLayout(actions);
    admin::applyScheme(box, scheme);

    fw::DialogLayer* layer = fw::DialogLayer::of(this);
    // The box is the context object, so these connections go away when the box is destroyed.
    // Cancel closes with no value and confirm closes with true.
    connect(cancel, &QPushButton::clicked, box, [layer, box] { layer->close(box); });
    connect(confirm, &QPushButton::clicked, box, [layer, box] { layer->close(box, QVariant(true)); });
    const std::optional<QVariant> answer = co_await guard(layer->show(box, true));
    // Any answer other than true, including none at all, leaves the page untouched.
    if (!answer || !answer->toBool()) co_return;

    // Going busy disables the header actions while the sign-out request is in flight.
    setBusy(true);
    try {
        co_await guard(auth_.signOut());
        // With no navigator there is nowhere to go, and the page simply stays.
        if (fw::Navigator* nav = navigator()) openLoginAlone(*nav);
    } catch (const std::exception& e) {
        showMessage(QStringLiteral("Error signing out: ") + QString::fromUtf8(e.what()));
    }
    // A successful sign-out normally closes this page, so the busy count is left alone. It is only
    // lowered if the page is still open, which is the error path.
    if (isClosed()) co_return;
    setBusy(false);
}

}  // namespace app

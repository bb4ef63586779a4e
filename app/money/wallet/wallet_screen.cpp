/*
 * The wallet tab reads the player's users document when it opens and again after each successful
 * withdrawal request. It shows the balance, the deposit status, a list of transactions and a
 * withdrawal form. The page is a two-layer stack, the loading view and then the content. refresh
 * chooses between them and copies balance_, depositStatus_ and the busy flag into labels that the
 * _build methods create, so those builders must run before the first refresh. The amount and UPI
 * fields write into amountToWithdraw_ and upiText_ as they change. _requestWithdrawal checks those
 * values against the balance last read, then again against the stored balance inside the
 * transaction that writes the request.
 */
#include "money/wallet/wallet_screen.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "app_log.h"
#include "assets.h"
#include "auth_client.h"
#include "colors.h"
#include "database_client.h"
#include "error.h"
#include "home/game_list_screen.h"
#include "home/home_screen.h"
#include "home/tab_guard.h"
#include "icons.h"
#include "models/user_model.h"
#include "models/wallet_balance.h"
#include "money/deposit/deposit_page.h"
#include "navigator.h"
#include "page.h"
#include "page_closed.h"
#include "theme.h"
#include "widgets/busy_button.h"
#include "widgets/info_box.h"
#include "widgets/loading_view.h"
#include "widgets/message_bars.h"
#include "widgets/money_text.h"
#include "widgets/page_controls.h"
#include "widgets/paint_helpers.h"
#include "widgets/painted_once.h"
#include "widgets/text_label.h"
#include "widgets/transparent_scroll_area.h"
#include "widgets/tight_layout.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using cloud::Map;
using cloud::Value;

const QColor kPage(0x12, 0x12, 0x12);
const QColor kSurface(0x1E, 0x1E, 0x1E);
const QColor kRaised(0x2A, 0x2A, 0x2A);

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The amount field's text as a decimal number; 0.0 for anything that is not a whole
// decimal number (empty, "." alone, two points).
double decimalOrZero(const QString& text) {
    // No sign or exponent is accepted here. The validator already limits the field to digits and
    // points, so this chiefly catches "." alone and several points. For example, "12." gives 12,
    // ".5" gives 0.5 and "1.2.3" gives 0.
    static const QRegularExpression decimal(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!decimal.match(text).hasMatch()) return 0.0;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // A conversion that fails or overflows to infinity becomes 0.0, which _requestWithdrawal then
    // refuses as not positive.
    return ok && std::isfinite(value) ? value : 0.0;
}

// This dates the pending request entries, which carry no stored time of their own.
fw::Format::TimePoint nowPoint() { return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()); }

// The balance card: a diagonal deep purple to pink gradient under the wallet pattern at
// 10 % opacity, with rounded corners.
class WalletCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 20, 20);
        // Clipping to the rounded shape keeps both the gradient and the tiled pattern inside the
        // corners.
        p.setClipPath(shape);
        QLinearGradient fill(rect().topLeft(), rect().bottomRight());
        fill.setColorAt(0, fw::colors::deepPurple);
        fill.setColorAt(1, fw::colors::pink);
        p.fillRect(rect(), fill);
        // The pattern is looked up on every paint. Without the asset the card shows the gradient
        // alone.
        const QPixmap pattern = fw::Assets::pixmap("assets/wallet_pattern.png");
        if (!pattern.isNull()) {
            p.setOpacity(0.1);
            p.drawTiledPixmap(rect(), pattern);
        }
    }
};

// A quick action: the icon in a 60 x 60 rounded box tinted with its colour, the label below.
class ActionTile final : public QAbstractButton {
public:
    ActionTile(const QColor& colour, const QString& icon, const QString& label, QWidget* parent = nullptr)
        : QAbstractButton(parent), colour_(colour), icon_(icon) {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        // The tile is fixed at its hint, 84 x 86: a 60 px box, an 8 px gap and an 18 px label.
        setFixedSize(sizeHint());
    }
    QSize sizeHint() const override { return {84, 60 + 8 + 18}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The key holds every input that draw reads (colour, icon, label and whether the tile is
        // pressed). So a layer cached under one key always matches the look asked for, and the
        // pressed and released looks are separate entries.
        const QString key = QStringLiteral("action-tile|%1|%2|%3|%4").arg(colour_.rgba()).arg(icon_, text()).arg(isDown());
        p.drawImage(QPointF(0, 0), paint::cachedLayer(p, key, size(), [&](QPainter& q) { draw(q); }));
    }

private:
    void draw(QPainter& p) const {
        p.setRenderHint(QPainter::Antialiasing);
        // The box is centred across the tile's width: (84 − 60) / 2 = 12 px from the left.
        const QRectF box((width() - 60) / 2.0, 0, 60, 60);
        // While pressed, the border rises from 0.3 to 0.6 opacity and the fill from 0.15 to 0.25.
        p.setPen(QPen(fw::Theme::withOpacity(colour_, isDown() ? 0.6 : 0.3), 1));
        p.setBrush(fw::Theme::withOpacity(colour_, isDown() ? 0.25 : 0.15));
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 15, 15);
        p.setPen(colour_);
        p.setFont(fw::Icons::font(28));
        p.drawText(box, Qt::AlignCenter, fw::Icons::glyph(icon_));
        p.setPen(fw::colors::white70);
        p.setFont(paint::font(12, QFont::Medium));
        // The label row starts at 68, which is the box's 60 px plus the 8 px gap.
        p.drawText(QRectF(0, 68, width(), 18), Qt::AlignHCenter | Qt::AlignVCenter, text());
    }

    QColor colour_;
    QString icon_;
};

// Both form blocks share this sheet. The #fieldBox rule styles the framed box, and the QLineEdit
// rule styles every line edit inside the block.
const QString kFieldStyle = QStringLiteral(
                                "QFrame#fieldBox { background: %1; border: 1px solid %2; border-radius: 12px; }"
                                "QLineEdit { background: transparent; border: none; color: white; font-size: 16px; padding: 12px 4px; }")
                                .arg(css(kRaised), css(fw::colors::white12));

}  // namespace

WalletScreen::WalletScreen(QWidget* parent) : QWidget(parent) {
    setObjectName("walletScreen");
    setAttribute(Qt::WA_OpaquePaintEvent);

    // refresh relies on this order: index 0 is the loading view and index 1 is the content.
    pages_ = new QStackedLayout(this);

    pages_->addWidget(loadingView(
        "walletLoading",
        new ProgressIndicator(
            {.diameter = 36, .stroke = 4.0, .colour = fw::colors::pinkAccent, .motion = progress::breathe, .clickThrough = true})));

    auto* content = new QWidget;
    content->setObjectName("walletContent");
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 0);
    column->setSpacing(0);
    column->addWidget(_buildHeader());
    column->addSpacing(16);
    column->addWidget(_buildWalletCard());
    column->addSpacing(20);
    column->addWidget(_buildQuickActions());
    column->addSpacing(16);
    column->addWidget(_buildTabBar());
    column->addSpacing(8);
    // Stretch 1 gives the tab view all the height the fixed sections above leave.
    column->addWidget(_buildTabBarView(), 1);
    pages_->addWidget(content);

    // This refresh fills the labels from the initial values and shows whichever layer loading_
    // starts on. The fetch is started without awaiting and calls refresh again once it has the
    // document.
    refresh();
    _fetchUserData();
}

WalletScreen::~WalletScreen() = default;

void WalletScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kPage);
}

// ---- reading the player ----

QCoro::Task<> WalletScreen::_fetchUserData() {
    const auto user = clients::Auth::instance().currentUser();
    // With no user the fetch returns without calling refresh, so the page keeps what the
    // constructor's refresh showed.
    if (!user) {
        qCWarning(app::lcApp, "No user is logged in");
        co_return;
    }
    try {
        const auto ref = clients::Database::instance().collection("users").doc(user->uid);
        const cloud::DocumentSnapshot doc = co_await tabGuard(this, ref.get());
        if (!doc.exists) {
            qCWarning(app::lcApp, "User document does not exist");
            co_return;
        }
        const UserModel model = UserModel::fromJson(doc.data, doc.id());
        // The list is rebuilt before the cached figures change, and the single refresh at the end
        // shows both together.
        _processTransactions(model);
        balance_ = model.walletBalance;
        amountToWithdraw_ = model.withdrawalRequest;
        const QString storedUpi = model.upiId ? QString::fromStdString(*model.upiId) : QString();
        // setText runs only when the text differs, so the same ID does not re-emit textChanged or
        // move the cursor. When it does run, its textChanged sets upiText_ to the stored text. The
        // next line then sets upiText_ to nullopt when no ID is stored, overriding the empty
        // string that the signal left.
        if (upiField_->text() != storedUpi) upiField_->setText(storedUpi);
        upiText_ = model.upiId ? std::optional<QString>(storedUpi) : std::nullopt;
        // Only a positive stored request counts as pending; zero or less reads as none.
        depositStatus_ = model.depositRequest > 0 ? "Pending approval" : "No pending deposits";
        // loading_ is cleared only here, after a document has been read; on the failure path the
        // message bar is the only change.
        loading_ = false;
        refresh();
    } catch (const std::exception& e) {
        qCWarning(app::lcApp, "Error fetching user data: %s", e.what());
        bars::show(this, bars::square(QString("Error fetching user data: ") + QString::fromUtf8(e.what())));
    }
}

void WalletScreen::_processTransactions(const UserModel& model) {
    std::vector<WalletEntry> list;
    // Two extra slots leave room for the possible deposit and withdrawal request entries.
    list.reserve(model.gameHistory.size() + 2);
    for (const GameHistory& h : model.gameHistory) {
        // A win lists its resultAmount and a loss its betAmount; both are marked completed and
        // keep their game type.
        list.push_back(WalletEntry{h.isWin ? "win" : "loss", h.isWin ? h.resultAmount : h.betAmount, _formatDate(h.timestamp), "completed",
                                   QString::fromStdString(h.gameType), h.timestamp});
    }
    // Both request entries share this one reading, so they tie on time.
    const auto now = nowPoint();
    if (model.depositRequest > 0)
        list.push_back(WalletEntry{"deposit", model.depositRequest, _formatDate(now), "pending", std::nullopt, now});
    if (model.withdrawalRequest > 0)
        list.push_back(WalletEntry{"withdrawal", model.withdrawalRequest, _formatDate(now), "pending", std::nullopt, now});
    // Newest first by the full date and time, so a game of last December stays below one of
    // this January; requests, dated now, come first.
    std::stable_sort(list.begin(), list.end(), [](const WalletEntry& a, const WalletEntry& b) { return a.when > b.when; });
    entries_->setEntries(std::move(list));
}

QString WalletScreen::_formatDate(const fw::Format::TimePoint& date) {
    // The time is read as local time and shown as day and short month, with no year: a game on 5
    // March shows "5 Mar". A date that is not valid gives an empty string.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    const QDate day = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date();
    if (!day.isValid()) return {};
    // For a valid date month() is 1 to 12, so the index is always 0 to 11.
    return QString::number(day.day()) + " " + kMonths[day.month() - 1];
}

// ---- requesting a withdrawal ----

QCoro::Task<> WalletScreen::_requestWithdrawal() {
    // The amount may come from the stored balance (the max button) or the stored request,
    // not only from the field: a value that is not a finite number is refused as well.
    if (!(amountToWithdraw_ > 0) || !std::isfinite(amountToWithdraw_)) {
        _showErrorSnackBar("Please enter a valid withdrawal amount");
        co_return;
    }
    // This first check uses the balance as last read, so an obvious overdraw is refused without a
    // round trip to the store.
    if (amountToWithdraw_ > balance_) {
        _showErrorSnackBar("Withdrawal amount exceeds available balance");
        co_return;
    }
    // The request is refused when no ID is stored and none has been typed (nullopt), or when the
    // field has been emptied.
    if (!upiText_ || upiText_->isEmpty()) {
        _showErrorSnackBar("Please provide a UPI ID for withdrawal");
        co_return;
    }
    // The busy state is set and shown before anything is awaited.
    withdrawing_ = true;
    refresh();

    const auto user = clients::Auth::instance().currentUser();
    // If the user is gone by now, the busy state is cleared and the method returns without a
    // message.
    if (!user) {
        withdrawing_ = false;
        refresh();
        co_return;
    }
    try {
        // The update writes withdrawalRequest and upiId together, so the ID that the request is
        // paid to is stored with it.
        Map request;
        request.set("withdrawalRequest", Value(amountToWithdraw_));
        request.set("upiId", Value(upiText_->toStdString()));
        const auto ref = clients::Database::instance().collection("users").doc(user->uid);
        // The balance this page read may be old (a game or an approval since): the request is
        // checked against the stored balance in the transaction that writes it.
        const double amount = amountToWithdraw_;
        // The handler captures copies of ref, request and amount, not this, so it reads no page
        // state while the transaction runs.
        std::function<QCoro::Task<>(clients::Transaction&)> handler = [ref, request, amount](clients::Transaction& tx) -> QCoro::Task<> {
            std::vector<std::string> fields{"walletBalance"};
            // Only walletBalance is read, since that is all the check needs.
            const cloud::DocumentSnapshot snapshot = co_await tx.get(ref, std::move(fields));
            if (!snapshot.exists) throw cloud::Error(cloud::code::kNotFound, "No document to update: users/" + ref.id());
            // A missing balance counts as 0, so any positive request is refused then. The throw
            // fails the transaction before tx.update, and the catch below shows the same message
            // as the local check.
            if (amount > numberOrZero(snapshot.data, "walletBalance")) throw InsufficientBalance();
            tx.update(ref, request);
        };
        co_await tabGuard(this, clients::Database::instance().runTransaction(std::move(handler)));
        bars::show(this, bars::square("Withdrawal request submitted successfully", fw::colors::green, 4s));
        // After success the page reads the record again, so the balance, the pending withdrawal
        // entry and amountToWithdraw_ come from what is stored. The read is not awaited.
        _fetchUserData();
    } catch (const InsufficientBalance&) {
        _showErrorSnackBar("Withdrawal amount exceeds available balance");
    } catch (const std::exception& e) {
        qCWarning(app::lcApp, "Error requesting withdrawal: %s", e.what());
        // The detail goes to the log; the player sees only a general message.
        _showErrorSnackBar("Error requesting withdrawal");
    }
    // Both catches swallow their errors, so the busy state clears after success and after either
    // failure.
    withdrawing_ = false;
    refresh();
}

void WalletScreen::_showErrorSnackBar(const QString& text) { bars::show(this, bars::square(text, fw::colors::red)); }

// ---- leaving the tab ----

void WalletScreen::_navigateToQRScreen() {
    // The deposit page is pushed above this one. Without a navigator nothing happens.
    if (auto* navigator = fw::Navigator::of(this)) navigator->push(new QRCodeScreen);
}

// The page passed in is owned here until a navigator takes it, so without one it is deleted rather
// than leaked.
void WalletScreen::leaveShellFor(fw::Page* next) {
    // The shell's exit question is not asked: its page is simply replaced.
    if (auto* navigator = fw::Navigator::of(this))
        navigator->replace(next);
    else
        delete next;
}

// ---- the view ----

void WalletScreen::refresh() {
    // The index follows the stack order: 0 while loading, 1 once the document has been read.
    pages_->setCurrentIndex(loading_ ? 0 : 1);
    balanceLabel_->setText(rupees(balance_));
    depositStatusLabel_->setText(depositStatus_);
    availableLabel_->setText("Available: " + rupees(balance_));
    // The placeholder shows whenever the model has no rows, and the list shows otherwise.
    transactionsStack_->setCurrentIndex(entries_->rowCount() == 0 ? 0 : 1);
    withdrawButton_->setBusy(withdrawing_);
}

QWidget* WalletScreen::_buildHeader() {
    auto* header = new QWidget;
    auto* row = tightLayout<QHBoxLayout>(-1, header);
    row->addWidget(textLabel("Wallet", 28, QFont::Bold, fw::colors::white));
    row->addStretch(1);
    auto* box = new QFrame;
    box->setFixedSize(40, 40);
    // The rule has no #name selector, so it applies to any QFrame inside the box; the box holds
    // only an icon label.
    box->setStyleSheet(QStringLiteral("QFrame { background: %1; border-radius: 12px; }").arg(css(kRaised)));
    auto* boxLayout = tightLayout<QVBoxLayout>(-1, box);
    boxLayout->addWidget(fw::Icons::label("history", 22, fw::colors::white), 0, Qt::AlignCenter);
    row->addWidget(box);
    return header;
}

QWidget* WalletScreen::_buildWalletCard() {
    auto* card = new WalletCard;
    card->setObjectName("walletCard");
    // The card's height is fixed, and the stretch below pushes the deposit chip to the bottom.
    card->setFixedHeight(180);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 20, 24, 18);
    column->setSpacing(6);

    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(fw::Icons::label("account_balance_wallet", 20, fw::colors::white70));
    auto* titleText = textLabel("GAME WALLET", 14, QFont::DemiBold, fw::colors::white70);
    // The font is set again with 1.5 letter spacing, since textLabel takes no spacing.
    titleText->setFont(paint::font(14, QFont::DemiBold, 1.5));  // spaced out
    title->addWidget(titleText);
    title->addStretch(1);
    column->addLayout(title);

    balanceLabel_ = textLabel({}, 36, QFont::Bold, fw::colors::white);
    balanceLabel_->setObjectName("walletBalance");
    column->addWidget(balanceLabel_);
    column->addStretch(1);

    auto* chip = new QFrame;
    chip->setObjectName("depositChip");
    chip->setStyleSheet(QStringLiteral("QFrame#depositChip { background: %1; border-radius: 12px; }").arg(css(fw::colors::white24)));
    auto* chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(10, 5, 12, 5);
    chipRow->setSpacing(6);
    chipRow->addWidget(fw::Icons::label("info_outline", 16, fw::colors::white));
    depositStatusLabel_ = textLabel({}, 12, QFont::Medium, fw::colors::white);
    depositStatusLabel_->setObjectName("depositStatus");
    chipRow->addWidget(depositStatusLabel_);
    column->addWidget(chip, 0, Qt::AlignLeft);
    return card;
}

QWidget* WalletScreen::_buildQuickActions() {
    auto* actions = new QWidget;
    auto* row = tightLayout<QHBoxLayout>(-1, actions);
    row->addStretch(1);
    row->addWidget(_buildActionButton(fw::colors::greenAccent, "arrow_downward", "Deposit", "depositAction"));
    row->addStretch(1);
    row->addWidget(_buildActionButton(fw::colors::amberAccent, "arrow_upward", "Withdraw", "withdrawAction"));
    row->addStretch(1);
    row->addWidget(_buildActionButton(fw::colors::pinkAccent, "sports_esports", "Games", "gamesAction"));
    row->addStretch(1);
    row->addWidget(_buildActionButton(fw::colors::purpleAccent, "bar_chart", "Stats", "statsAction"));
    row->addStretch(1);
    return actions;
}

QWidget* WalletScreen::_buildActionButton(const QColor& colour, const QString& icon, const QString& label, const QString& objectName) {
    auto* tile = new ActionTile(colour, icon, label);
    tile->setObjectName(objectName);
    // The action is chosen by the tile's label text. "Stats", or any label other than the first
    // three, falls through to the HomeScreen branch.
    connect(tile, &QAbstractButton::clicked, this, [this, label] {
        if (label == "Deposit")
            _navigateToQRScreen();
        else if (label == "Withdraw")
            _tabController->setCurrentIndex(1);
        else if (label == "Games")
            leaveShellFor(new GameListScreen);
        else
            leaveShellFor(new HomeScreen);
    });
    return tile;
}

QTabBar* WalletScreen::_buildTabBar() {
    _tabController = new StillTabBar;
    _tabController->setObjectName("walletTabs");
    _tabController->addTab("TRANSACTIONS");
    _tabController->addTab("WITHDRAW");
    _tabController->setExpanding(true);
    _tabController->setDrawBase(false);
    _tabController->setDocumentMode(true);
    _tabController->setFont(paint::font(13, QFont::Bold, 1.0));
    _tabController->setStyleSheet(
        QStringLiteral(
            "QTabBar { background: %1; border-radius: 12px; }"
            "QTabBar::tab { background: transparent; color: %2; padding: 12px 0; border: none; border-bottom: 3px solid transparent; }"
            "QTabBar::tab:selected { color: white; border-bottom: 3px solid %3; }")
            .arg(css(kSurface), css(fw::colors::white54), css(fw::colors::pinkAccent)));
    wheelScrollsPage(_tabController);
    return _tabController;
}

QStackedWidget* WalletScreen::_buildTabBarView() {
    tabView_ = new QStackedWidget;
    tabView_->setObjectName("walletTabView");
    tabView_->addWidget(_buildTransactionsTab());
    tabView_->addWidget(_buildWithdrawalTab());
    // The tabs and the stacked pages must stay in the same order: 0 for transactions, 1 for
    // withdrawal. This reads _tabController, so _buildTabBar must run first, as the constructor's
    // order ensures.
    connect(_tabController, &QTabBar::currentChanged, tabView_, &QStackedWidget::setCurrentIndex);
    return tabView_;
}

QWidget* WalletScreen::_buildTransactionsTab() {
    // Page 0 is the empty placeholder and page 1 the list, the order refresh uses.
    transactionsStack_ = new QStackedWidget;

    auto* empty = new QWidget;
    empty->setObjectName("noTransactions");
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(fw::Icons::label("receipt_long", 56, fw::colors::white38), 0, Qt::AlignHCenter);
    emptyColumn->addSpacing(12);
    emptyColumn->addWidget(textLabel("No transactions yet", 16, QFont::Medium, fw::colors::white54), 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    transactionsStack_->addWidget(empty);

    // The model is parented to the page, so it lives as long as the page does.
    entries_ = new WalletEntriesModel(this);
    transactionsList_ = new QListView;
    transactionsList_->setObjectName("transactionsList");
    transactionsList_->setModel(entries_);
    transactionsList_->setItemDelegate(new WalletEntryDelegate(transactionsList_));
    // Uniform sizes let the view take every row's height from the first row instead of measuring
    // each one.
    transactionsList_->setUniformItemSizes(true);
    transactionsList_->setSelectionMode(QAbstractItemView::NoSelection);
    transactionsList_->setFocusPolicy(Qt::NoFocus);
    transactionsList_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    transactionsList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    transactionsList_->setFrameShape(QFrame::NoFrame);
    transactionsList_->setStyleSheet(
        QStringLiteral("QListView { background: transparent; }"
                       "QScrollBar:vertical { background: transparent; width: 8px; }"
                       "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 50); border-radius: 4px; min-height: 24px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"));
    transactionsStack_->addWidget(transactionsList_);
    return transactionsStack_;
}

QWidget* WalletScreen::_buildWithdrawalTab() {
    auto* scroll = transparentScrollArea();
    scroll->setObjectName("withdrawalTab");
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 12, 8, 20);
    column->setSpacing(0);
    column->addWidget(textLabel("Request Withdrawal", 20, QFont::Bold, fw::colors::white));
    column->addSpacing(6);
    column->addWidget(textLabel("Funds will be sent to your UPI ID after verification", 13, QFont::Normal, fw::colors::white54));
    column->addSpacing(20);
    column->addWidget(_buildAmountField());
    column->addSpacing(20);
    column->addWidget(_buildUpiField());
    column->addSpacing(24);
    column->addWidget(_buildWithdrawButton());
    column->addSpacing(24);
    column->addWidget(_buildWithdrawalInfo());
    column->addStretch(1);
    scroll->setWidget(body);
    return scroll;
}

QWidget* WalletScreen::_buildAmountField() {
    auto* block = new QWidget;
    block->setStyleSheet(kFieldStyle);
    QVBoxLayout* column = captionedColumn(block, "AMOUNT", 8);

    auto* box = new QFrame;
    box->setObjectName("fieldBox");
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 0, 6, 0);
    row->setSpacing(4);
    row->addWidget(textLabel("₹", 18, QFont::Bold, fw::colors::white));
    amountField_ = new QLineEdit;
    amountField_->setObjectName("withdrawAmountField");
    amountField_->setPlaceholderText("0.00");
    amountField_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The validator allows digits and points in any number and order, so "1.2.3" can be typed, and
    // decimalOrZero then reads it as 0.
    amountField_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), amountField_));
    // textChanged, unlike textEdited, also fires for setText, so any change of the text updates
    // the amount.
    connect(amountField_, &QLineEdit::textChanged, this, [this](const QString& text) { amountToWithdraw_ = decimalOrZero(text); });
    row->addWidget(amountField_, 1);
    auto* max = new QToolButton;
    max->setObjectName("maxButton");
    max->setToolTip("Withdraw the whole balance");
    max->setIcon(fw::Icons::icon("all_inclusive", 22, fw::colors::pinkAccent));
    max->setIconSize(QSize(22, 22));
    max->setCursor(Qt::PointingHandCursor);
    max->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; padding: 8px; }"));
    // The max button sets the amount to the balance last read and leaves the field text alone. A
    // later edit of the field replaces that amount.
    connect(max, &QToolButton::clicked, this, [this] { amountToWithdraw_ = balance_; });
    row->addWidget(max);
    column->addWidget(box);

    auto* limits = new QHBoxLayout;
    availableLabel_ = textLabel({}, 12, QFont::Normal, fw::colors::white54);
    availableLabel_->setObjectName("availableLabel");
    limits->addWidget(availableLabel_);
    limits->addStretch(1);
    limits->addWidget(textLabel("Min: ₹100.00", 12, QFont::Normal, fw::colors::white54));
    column->addLayout(limits);
    return block;
}

QWidget* WalletScreen::_buildUpiField() {
    auto* block = new QWidget;
    block->setStyleSheet(kFieldStyle);
    QVBoxLayout* column = captionedColumn(block, "UPI ID", 8);

    auto* box = new QFrame;
    box->setObjectName("fieldBox");
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(8);
    row->addWidget(fw::Icons::label("account_balance", 20, fw::colors::white54));
    upiField_ = new QLineEdit;
    upiField_->setObjectName("upiField");
    upiField_->setPlaceholderText("name@upi");
    // Every change writes upiText_, including the fetch's setText. An emptied field leaves an
    // empty string, which _requestWithdrawal refuses.
    connect(upiField_, &QLineEdit::textChanged, this, [this](const QString& text) { upiText_ = text; });
    row->addWidget(upiField_, 1);
    column->addWidget(box);
    return block;
}

QWidget* WalletScreen::_buildWithdrawButton() {
    withdrawButton_ = submitButton("withdrawButton", "WITHDRAW", fw::colors::amberAccent700, fw::colors::orangeAccent700);
    // The request coroutine is started and not awaited. The busy state it sets and the checks
    // inside it take the place of any guard here.
    connect(withdrawButton_, &QPushButton::clicked, this, [this] { _requestWithdrawal(); });
    return withdrawButton_;
}

QWidget* WalletScreen::_buildWithdrawalInfo() {
    // The rows are fixed text shown for information.
    return infoBox("withdrawalInfo", "Withdrawal Information", fw::colors::amberAccent, kSurface,
                   {_buildInfoItem("Processing Time", "24-48 hours"), _buildInfoItem("Min Withdrawal", "₹100"),
                    _buildInfoItem("Max Withdrawal", "₹10,000/day"), _buildInfoItem("Status", "Check in transactions")});
}

// Each row is a plain label and value pair, drawn by the shared infoRow.
QWidget* WalletScreen::_buildInfoItem(const QString& label, const QString& value) { return infoRow(label, value); }

}  // namespace app

/*
 * Builds the admin users list, which draws from two sources. A live balance-ordered query fills
 * `ranked_`, and once that query holds every ranked player, an id-order scan adds the players
 * whose balance is not a number. `CardList` asks the tab for counts, heights and bindings by index
 * through `rowAt`, which puts ranked rows first and unranked rows after them. Scrolling near the
 * end calls `moreIfNeeded`, which either widens the live query by `kPage` or continues the scan,
 * one reading at a time. `epoch_` tags each scan so that answers arriving after a `reset` or
 * `forgetRows` are dropped.
 */
#include "admin/users_tab.h"

#include <QHBoxLayout>
#include <QMoveEvent>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <limits>

#include "admin/card_values.h"
#include "colors.h"
#include "format.h"
#include "home/tab_guard.h"
#include "models/user_model.h"
#include "theme.h"
#include "widgets/isolated_text.h"
#include "widgets/money_text.h"
#include "widgets/tight_layout.h"

namespace app::admin {
namespace {

namespace c = fw::colors;

// The part of a card that opens and closes it.
class CardHeader final : public QWidget {
public:
    explicit CardHeader(std::function<void()> toggle, QWidget* parent = nullptr) : QWidget(parent), toggle_(std::move(toggle)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Toggles only when the left button is released inside the header, so a press dragged off
        // the header leaves the card as it was.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) toggle_();
    }

private:
    std::function<void()> toggle_;
};

// One card is rebound to whichever row `bind` names, so its actions read `row_` when they fire
// instead of capturing a row when they are made.
class UserCard final : public Surface {
public:
    using RowAt = std::function<const UserRow*(int)>;
    using Action = UsersTab::Action;

    UserCard(std::function<void(int)> toggleOpen, RowAt rowAt, Action toggleAdmin, Action adjust, QWidget* parent)
        : Surface([](const Scheme& s) { return s.card; }, 12, parent), rowAt_(std::move(rowAt)) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 12, 16, 12);
        column->setSpacing(12);

        // Passes `row_` as it is at click time; after rebinding, the same header toggles the newly
        // bound row.
        auto* header = named(new CardHeader([this, toggleOpen] { toggleOpen(row_); }), "userCardHeader");
        auto* top = tightLayout<QHBoxLayout>(12, header);
        avatar_ = new Surface(fixed(c::blue), 22);
        avatar_->setFixedSize(44, 44);
        auto* avatarLayout = tightLayout<QHBoxLayout>(-1, avatar_);
        roleIcon_ = named(new Icon("person", 24, fixed(c::blue)), "userRoleIcon");
        avatarLayout->addWidget(roleIcon_, 0, Qt::AlignCenter);
        top->addWidget(avatar_);
        auto* who = new QVBoxLayout;
        who->setSpacing(2);
        name_ = named(new Text(QString(), 16, QFont::Bold, [](const Scheme& s) { return s.text; }), "userName");
        name_->setElided(true);
        email_ = named(new Text(QString(), 13, QFont::Normal, [](const Scheme& s) { return s.subtleText; }), "userEmail");
        email_->setElided(true);
        who->addWidget(name_);
        who->addWidget(email_);
        top->addLayout(who, 1);
        auto* pill = new Surface(fixed(fw::Theme::withOpacity(c::green, 0.15)), 8);
        auto* pillLayout = new QHBoxLayout(pill);
        pillLayout->setContentsMargins(12, 6, 12, 6);
        balance_ = named(new Text(QString(), 15, QFont::Bold, fixed(c::green)), "userBalance");
        pillLayout->addWidget(balance_);
        top->addWidget(pill, 0, Qt::AlignVCenter);
        chevron_ = new Icon("expand_more", 24, [](const Scheme& s) { return s.subtleText; });
        top->addWidget(chevron_);
        column->addWidget(header);

        details_ = new QWidget;
        auto* detail = tightLayout<QVBoxLayout>(12, details_);
        auto* chips = new QHBoxLayout;
        chips->setSpacing(8);
        wins_ = named(_buildStatChip("emoji_events", "Wins", QString(), c::amber), "winsChip");
        losses_ = named(_buildStatChip("cancel", "Losses", QString(), c::red), "lossesChip");
        winRate_ = named(_buildStatChip("bar_chart", "Win Rate", QString(), c::blue), "winRateChip");
        chips->addWidget(wins_, 1);
        chips->addWidget(losses_, 1);
        chips->addWidget(winRate_, 1);
        detail->addLayout(chips);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        role_ = named(new FilledButton("Make Admin", QString(), fixed(c::blue)), "toggleAdminButton");
        adjust_ = named(new FilledButton("Adjust Balance", "account_balance_wallet", fixed(c::green)), "adjustBalanceButton");
        buttons->addWidget(role_, 1);
        buttons->addWidget(adjust_, 1);
        detail->addLayout(buttons);
        column->addWidget(details_);

        // Both buttons resolve their row from the index bound last, so a reused card acts on the
        // row it currently shows.
        onPressedRow<UserRow>(
            role_, placement_, [this] { return rowAt_(row_); }, std::move(toggleAdmin));
        onPressedRow<UserRow>(
            adjust_, placement_, [this] { return rowAt_(row_); }, std::move(adjust));
    }

    // A `row_` of -1 (the height probe) makes `rowAt_` return nullptr, so that card's buttons
    // resolve no row.
    void bind(const UserRow& row, int index, bool open) {
        row_ = index;
        placement_.showing(row.id);
        setObjectName(QStringLiteral("userCard_") + QString::fromStdString(row.id));
        const QColor tone = row.isAdmin ? c::purple : c::blue;
        roleIcon_->setIcon(row.isAdmin ? "admin_panel_settings" : "person");
        roleIcon_->setColour(fixed(tone));
        avatar_->setFill(fixed(fw::Theme::withOpacity(tone, 0.2)));
        name_->setText(isolated(row.name));
        email_->setText(isolated(row.email));
        balance_->setText(rupees(row.balance));
        chevron_->setIcon(open ? "expand_less" : "expand_more");
        details_->setVisible(open);
        // Closed cards skip the chips and role button; those keep stale values while hidden and
        // are refreshed whenever the card is bound open.
        if (!open) return;
        wins_->setValue(QString::number(row.wins));
        losses_->setValue(QString::number(row.losses));
        winRate_->setValue(fw::Format::fixed(row.winRate, 1) + QStringLiteral("%"));
        role_->setText(row.isAdmin ? "Remove Admin" : "Make Admin");
        role_->setFill(fixed(row.isAdmin ? c::orange : c::blue));
    }

protected:
    void moveEvent(QMoveEvent* event) override {
        Surface::moveEvent(event);
        placement_.moved();
    }

private:
    CardPlacement placement_;
    RowAt rowAt_;
    int row_ = -1;
    Surface* avatar_;
    Icon* roleIcon_;
    Text* name_;
    Text* email_;
    Text* balance_;
    Icon* chevron_;
    QWidget* details_;
    StatChip* wins_;
    StatChip* losses_;
    StatChip* winRate_;
    FilledButton* role_;
    FilledButton* adjust_;
};

}  // namespace

UserRow UserRow::read(const cloud::DocumentSnapshot& doc) {
    UserRow r;
    r.id = doc.id();
    r.name = textOr(doc.data, "username", "Unknown User");
    r.email = textOr(doc.data, "email", "No email");
    r.balance = numberOr(doc.data, "walletBalance");
    r.isAdmin = roleFromStored(doc.data.find("userRole")) == UserRole::admin;
    // Wins, losses and win rate come only from the last history entry. An absent, non-array or
    // empty history, or a last entry that is not a map, leaves them at 0.
    if (const cloud::Value* history = doc.data.find("gameHistory"); history && history->isArray() && !history->asArray().empty()) {
        if (const cloud::Value& last = history->asArray().back(); last.isMap()) {
            r.wins = countOf(last.asMap(), "totalWins");
            r.losses = countOf(last.asMap(), "totalLosses");
            r.winRate = numberOr(last.asMap(), "winRate");
        }
    }
    return r;
}

// Mapping NaN to -infinity keeps the comparator a strict order: NaN > x is always false, so raw
// NaN keys would compare inconsistently. Balances 50, NaN and 10 give keys 50, -inf and 10, which
// sort as 50, 10, then the NaN row.
BalanceOrder::Key BalanceOrder::of(const UserRow& row) {
    // The store puts NaN below every other number.
    return {std::isnan(row.balance) ? -std::numeric_limits<double>::infinity() : row.balance, row.id};
}

// `follow` grows `limit` by `kPage` per page scrolled, so each widening re-runs the whole ordered
// query from the top.
clients::Query UsersTab::rankedQuery(std::size_t limit) {
    // A range filter keeps the numbers only; the ordering alone would also rank texts
    // and other values by their kind.
    return clients::Database::instance()
        .collection("users")
        .whereGreaterThanOrEqualTo("walletBalance", cloud::Value(-std::numeric_limits<double>::infinity()))
        .orderBy("walletBalance", true)
        .limit(limit);
}

UsersTab::UsersTab(Action toggleAdmin, Action adjustBalance, QWidget* parent)
    : QWidget(parent), toggleAdmin_(std::move(toggleAdmin)), adjustBalance_(std::move(adjustBalance)) {
    setObjectName("usersTab");
    const ListPages stack = listPages(this, "users", "people", "No users found");
    pages_ = stack.pages;
    error_ = stack.error;

    // A negative index (the probe's -1) yields nullptr instead of wrapping to a huge `size_t`.
    auto rowAt = [this](int i) -> const UserRow* { return i >= 0 ? this->rowAt(static_cast<std::size_t>(i)) : nullptr; };
    auto toggleOpen = [this, rowAt](int i) {
        if (const UserRow* r = rowAt(i)) setExpanded(r->id, !isExpanded(r->id));
    };
    CardList::Rows rows;
    rows.count = [this] { return static_cast<int>(rowCount()); };
    // The index must be in range: the row is dereferenced without a check.
    rows.height = [this](int i) { return isExpanded(this->rowAt(static_cast<std::size_t>(i))->id) ? openHeight_ : closedHeight_; };
    rows.create = [this, toggleOpen, rowAt](QWidget* parent) -> QWidget* {
        return new UserCard(toggleOpen, rowAt, toggleAdmin_, adjustBalance_, parent);
    };
    rows.bind = [this](QWidget* card, int i) {
        const UserRow& r = *this->rowAt(static_cast<std::size_t>(i));
        static_cast<UserCard*>(card)->bind(r, i, isExpanded(r.id));
    };
    list_ = named(new CardList(std::move(rows)), "usersList");
    pages_->addWidget(list_);
    QScrollBar* bar = list_->verticalScrollBar();
    // Range changes also trigger loading, so a list shorter than the view keeps filling without
    // any scrolling: with maximum 0, value 0 passes the end test.
    connect(bar, &QScrollBar::valueChanged, this, [this] { moreIfNeeded(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this] { moreIfNeeded(); });

    // A throwaway card is bound to a default row, closed and then open. Its two size hints become
    // the fixed row heights used for every card, whatever its text.
    UserCard probe([](int) {}, rowAt, nullptr, nullptr, nullptr);
    const UserRow sample;
    probe.bind(sample, -1, false);
    closedHeight_ = probe.sizeHint().height();
    probe.bind(sample, -1, true);
    openHeight_ = probe.sizeHint().height();
}

UsersTab::~UsersTab() = default;

// Does nothing when the state already matches. Otherwise it reloads the list, because the row's
// height changes with it.
void UsersTab::setExpanded(const std::string& id, bool open) {
    if (open == isExpanded(id)) return;
    if (open)
        expanded_.insert(id);
    else
        expanded_.erase(id);
    list_->reload();
}

// Example with 3 ranked and 2 unranked rows: i = 4 gives `unranked_[1]`, and i = 5 gives nullptr.
const UserRow* UsersTab::rowAt(std::size_t i) const {
    if (i < ranked_.size()) return &ranked_.rows()[i];
    i -= ranked_.size();
    return i < unranked_.size() ? &unranked_[i] : nullptr;
}

// Bumping the epoch makes any scan still pending from before discard its answers.
void UsersTab::listen() {
    if (listening_) return;
    listening_ = true;
    ++epoch_;
    pages_->setCurrentIndex(0);
    follow(kPage);
}

void UsersTab::stop() {
    reset();
    pages_->setCurrentIndex(0);
}

// The listener is cancelled before the rows are dropped. A `limit_` of 0 means no ranked query is
// in force until `listen` calls `follow` again.
void UsersTab::reset() {
    listener_.cancel();
    listening_ = false;
    limit_ = 0;
    forgetRows();
}

void UsersTab::forgetRows() {
    ++epoch_;
    ranked_.clear();
    rankedWaiting_ = rankedDone_ = false;
    unranked_.clear();
    unrankedAfter_.reset();
    unrankedReading_ = unrankedDone_ = false;
    list_->reload();
}

void UsersTab::follow(std::size_t limit) {
    // The wider query's first delivery stands in for what the narrower one held.
    limit_ = limit;
    // While this is set, `moreIfNeeded` starts nothing. It is cleared by `apply` and not by an
    // error.
    rankedWaiting_ = true;
    listener_ = rankedQuery(limit).listenChanges(
        this, [this](const clients::QueryChanges& changes) { apply(changes); },
        [this](const cloud::Error& error) { showError(error, true); });
}

void UsersTab::apply(const clients::QueryChanges& changes) {
    // After an error the first delivery is the whole result again: the tab goes on from it.
    listening_ = true;
    // An initial delivery carries the whole result, so it replaces the rows. After widening from
    // 100 to 200, the new delivery's rows replace the old 100.
    if (changes.initial()) ranked_.clear();
    for (const cloud::DocumentChange& change : changes.docChanges()) {
        const std::string& id = change.document.id();
        if (change.type == cloud::DocumentChange::Type::Removed) {
            ranked_.erase(id);
            continue;
        }
        // Added and modified documents both go through `put`; only removals take the other path.
        ranked_.put(UserRow::read(change.document));
        // A player who has just been given a balance moves up among the ranked.
        if (change.type == cloud::DocumentChange::Type::Added && !unranked_.empty()) {
            const auto at = std::find_if(unranked_.begin(), unranked_.end(), [&](const UserRow& r) { return r.id == id; });
            if (at != unranked_.end()) unranked_.erase(at);
        }
    }
    rankedWaiting_ = false;
    // Example: with a limit of 200 and a delivery size of 137, the query is taken as holding every
    // ranked player, and further loading goes to the scan.
    rankedDone_ = changes.size() < limit_;
    list_->reload();
    showPage();
    // Checked again after the reload, because new rows may still leave the view near its end.
    moreIfNeeded();
}

void UsersTab::showPage() {
    // Rows take precedence and show index 3. With none and both sources exhausted, index 2 shows.
    // Otherwise index 0 shows once nothing is pending, unless the error page at 1 is up.
    if (rowCount() > 0)
        pages_->setCurrentIndex(3);
    else if (rankedDone_ && unrankedDone_)
        pages_->setCurrentIndex(2);
    else if (!rankedWaiting_ && !unrankedReading_ && pages_->currentIndex() != 1)
        pages_->setCurrentIndex(0);
}

void UsersTab::moreIfNeeded() {
    // Only one reading runs at a time, and none runs after an error has set `listening_` to false.
    if (!listening_ || rankedWaiting_ || unrankedReading_) return;
    const QScrollBar* bar = list_->verticalScrollBar();
    // Example: with maximum 5000 and page step 600, loading starts once the value reaches 3800.
    if (bar->value() < bar->maximum() - 2 * bar->pageStep()) return;
    if (!rankedDone_)
        follow(limit_ + kPage);
    else if (!unrankedDone_)
        readUnranked(epoch_);
}

QCoro::Task<> UsersTab::readUnranked(std::uint64_t epoch) {
    constexpr std::size_t kScan = 1000;  // documents read per step of the id-order reading
    unrankedReading_ = true;
    QPointer<QWidget> self(this);
    try {
        const clients::CollectionReference users = clients::Database::instance().collection("users");
        // How many there are, from the stored balances alone; none is the usual case.
        std::vector<std::string> balance{"walletBalance"};
        // The scan runs only while `missing` is positive. For example, 1200 documents, 1195 summed
        // numbers and 2 rows held leaves 3 to find.
        const cloud::AggregateResult all = co_await tabGuard(self, users.aggregate(std::move(balance)));
        // Checked after every await. A `stop`, `listen` or `forgetRows` in between leaves the
        // stale reading without touching rows.
        if (epoch != epoch_) co_return;
        std::int64_t missing = all.count - all.sums[0].numbers - static_cast<std::int64_t>(unranked_.size());
        bool more = true;
        while (missing > 0 && more) {
            clients::Query page = users.limit(kScan);
            // `unrankedAfter_` survives between calls, so each call resumes where the last one
            // stopped in id order.
            if (unrankedAfter_) page = page.startAfter(*unrankedAfter_);
            const clients::QuerySnapshot read = co_await tabGuard(self, page.get());
            if (epoch != epoch_) co_return;
            // A short page means the collection's end was reached.
            more = read.docs.size() == kScan;
            if (!read.docs.empty()) unrankedAfter_ = read.docs.back();
            std::size_t found = 0;
            for (const cloud::DocumentSnapshot& doc : read.docs) {
                const cloud::Value* balance = doc.data.find("walletBalance");
                // Numeric balances are skipped because the ranked query already holds them.
                if (balance && balance->isNumber()) continue;
                unranked_.push_back(UserRow::read(doc));
                ++found;
            }
            missing -= static_cast<std::int64_t>(found);
            // A screenful at a time, unless nothing was found in this stretch.
            if (found > 0 && found >= kPage / 4) break;
        }
        unrankedDone_ = missing <= 0 || !more;
    } catch (const fw::PageClosed&) {
        co_return;
    } catch (const cloud::Error& e) {
        // A failure of an outdated reading must not clear the newer reading's flag or replace what
        // it shows.
        if (epoch != epoch_) co_return;
        unrankedReading_ = false;
        showError(e, false);
        co_return;
    }
    unrankedReading_ = false;
    list_->reload();
    showPage();
    moreIfNeeded();
}

void UsersTab::showError(const cloud::Error& error, bool fromListener) {
    // Nothing held is shown as current. After the ranked query's error the store keeps
    // it: once it can be read again its next delivery is the whole result, and the players
    // without a balance are read again after it. A failed reading of those ends the query
    // (its later changes would land on rows no longer there). The next listen() starts afresh.
    if (fromListener) {
        // `moreIfNeeded` now does nothing until `apply` sets `listening_` again on the listener's
        // next delivery.
        listening_ = false;
        forgetRows();
    } else {
        reset();
    }
    error_->setText(QStringLiteral("Error: ") + QString::fromStdString(error.message()));
    pages_->setCurrentIndex(1);
}

}  // namespace app::admin

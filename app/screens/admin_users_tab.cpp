/*
 * Shows every users document on a live list of cards, highest balance first. The tab keeps four
 * stacked pages, and listen, showRows and showError switch between them by index. Each delivery is
 * read into UserRow values, sorted, and handed to a CardList through count, height, create and
 * bind callbacks. A card keeps only its row index and looks the row up through rowAt when clicked,
 * so cards can be rebound to other rows. Open state lives in the tab's set of document ids, and
 * the two card heights are measured once from a probe card.
 */
#include "admin_users_tab.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "colors.h"
#include "format.h"
#include "theme.h"
#include "user_model.h"

namespace app::admin {
namespace {

namespace c = fw::colors;

// Display reading, as on the request cards: an odd value shows as its default.
double numberOr(const cloud::Map& data, const char* key) {
    const cloud::Value* v = data.find(key);
    return v && v->isNumber() ? v->asNumber() : 0.0;
}

QString textOr(const cloud::Map& data, const char* key, const char* fallback) {
    const cloud::Value* v = data.find(key);
    return v && v->isText() ? QString::fromStdString(v->asText()) : QString::fromUtf8(fallback);
}

// An integer is read exactly and a double is truncated toward zero, so 12.9 gives 12. A missing or
// non-number value gives 0.
std::int64_t countOf(const cloud::Map& entry, const char* key) {
    const cloud::Value* v = entry.find(key);
    if (!v || !v->isNumber()) return 0;
    return v->isInteger() ? v->asInteger() : static_cast<std::int64_t>(v->asDouble());
}

// The part of a card that opens and closes it.
class CardHeader final : public QWidget {
public:
    // The toggle fires only on a left-button release inside the header, so a press that is dragged
    // off the header does nothing.
    explicit CardHeader(std::function<void()> toggle, QWidget* parent = nullptr) : QWidget(parent), toggle_(std::move(toggle)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) toggle_();
    }

private:
    std::function<void()> toggle_;
};

// Its widgets are built once in the constructor, and bind refills them for whichever row the list
// assigns.
class UserCard final : public Surface {
public:
    using RowAt = std::function<const UserRow*(int)>;
    using Action = UsersTab::Action;

    UserCard(std::function<void(int)> toggleOpen, RowAt rowAt, Action toggleAdmin, Action adjust, QWidget* parent)
        : Surface([](const Scheme& s) { return s.card; }, 12, parent), rowAt_(std::move(rowAt)) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 12, 16, 12);
        column->setSpacing(12);

        // The lambda reads row_ at click time, so a rebound card toggles its current row, not the
        // row it was built for.
        auto* header = named(new CardHeader([this, toggleOpen] { toggleOpen(row_); }), "userCardHeader");
        auto* top = new QHBoxLayout(header);
        top->setContentsMargins(0, 0, 0, 0);
        top->setSpacing(12);
        avatar_ = new Surface(fixed(c::blue), 22);
        avatar_->setFixedSize(44, 44);
        auto* avatarLayout = new QHBoxLayout(avatar_);
        avatarLayout->setContentsMargins(0, 0, 0, 0);
        roleIcon_ = named(new Icon("person", 24, fixed(c::blue)), "userRoleIcon");
        avatarLayout->addWidget(roleIcon_, 0, Qt::AlignCenter);
        top->addWidget(avatar_);
        auto* who = new QVBoxLayout;
        who->setSpacing(2);
        name_ = named(new Text(QString(), 16, QFont::Bold, [](const Scheme& s) { return s.text; }), "userName");
        // An Ignored horizontal policy lets a long name or email be cut off instead of widening
        // the card.
        name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        email_ = named(new Text(QString(), 13, QFont::Normal, [](const Scheme& s) { return s.subtleText; }), "userEmail");
        email_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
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
        auto* detail = new QVBoxLayout(details_);
        detail->setContentsMargins(0, 0, 0, 0);
        detail->setSpacing(12);
        auto* chips = new QHBoxLayout;
        chips->setSpacing(8);
        wins_ = named(new StatChip("emoji_events", "Wins", c::amber), "winsChip");
        losses_ = named(new StatChip("cancel", "Losses", c::red), "lossesChip");
        winRate_ = named(new StatChip("bar_chart", "Win Rate", c::blue), "winRateChip");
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

        // Each press looks the row up through the current index; rowAt_ returns null for an index
        // outside the rows.
        onPressedRow<UserRow>(role_, [this] { return rowAt_(row_); }, std::move(toggleAdmin));
        onPressedRow<UserRow>(adjust_, [this] { return rowAt_(row_); }, std::move(adjust));
    }

    // The header is refreshed on every bind. The chips and role button are filled only when the
    // card is open, because the details are hidden otherwise. For an admin, the tone is purple
    // with the admin icon, and the button reads "Remove Admin" in orange.
    void bind(const UserRow& row, int index, bool open) {
        row_ = index;
        setObjectName(QStringLiteral("userCard_") + QString::fromStdString(row.id));
        const QColor tone = row.isAdmin ? c::purple : c::blue;
        roleIcon_->setIcon(row.isAdmin ? "admin_panel_settings" : "person");
        roleIcon_->setColour(fixed(tone));
        avatar_->setFill(fixed(fw::Theme::withOpacity(tone, 0.2)));
        name_->setText(row.name);
        email_->setText(row.email);
        balance_->setText(QStringLiteral("₹") + fw::Format::fixed(row.balance, 2));
        chevron_->setIcon(open ? "expand_less" : "expand_more");
        details_->setVisible(open);
        if (!open) return;
        wins_->setValue(QString::number(row.wins));
        losses_->setValue(QString::number(row.losses));
        winRate_->setValue(fw::Format::fixed(row.winRate, 1) + QStringLiteral("%"));
        role_->setText(row.isAdmin ? "Remove Admin" : "Make Admin");
        role_->setFill(fixed(row.isAdmin ? c::orange : c::blue));
    }

private:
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

// Missing or mistyped fields fall back to defaults, so this never throws on an odd document. Wins,
// losses and win rate come from the last history entry only when that entry is a map; otherwise
// they stay 0.
UserRow UserRow::read(const cloud::DocumentSnapshot& doc) {
    UserRow r;
    r.id = doc.id();
    r.name = textOr(doc.data, "username", "Unknown User");
    r.email = textOr(doc.data, "email", "No email");
    r.balance = numberOr(doc.data, "walletBalance");
    r.isAdmin = roleFromStored(doc.data.find("userRole")) == UserRole::admin;
    if (const cloud::Value* history = doc.data.find("gameHistory"); history && history->isArray() && !history->asArray().empty()) {
        if (const cloud::Value& last = history->asArray().back(); last.isMap()) {
            r.wins = countOf(last.asMap(), "totalWins");
            r.losses = countOf(last.asMap(), "totalLosses");
            r.winRate = numberOr(last.asMap(), "winRate");
        }
    }
    return r;
}

// stable_sort keeps equal balances in their incoming order; `>` puts the highest balance first.
void sortByBalance(std::vector<UserRow>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const UserRow& a, const UserRow& b) { return a.balance > b.balance; });
}

// The pages are added in a fixed order: 0 waiting, 1 error, 2 empty, 3 list. The other methods
// switch pages by these indexes.
UsersTab::UsersTab(Action toggleAdmin, Action adjustBalance, QWidget* parent)
    : QWidget(parent), toggleAdmin_(std::move(toggleAdmin)), adjustBalance_(std::move(adjustBalance)) {
    setObjectName("usersTab");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget;
    layout->addWidget(pages_);

    auto* waiting = new QWidget;
    auto* waitingLayout = new QVBoxLayout(waiting);
    waitingLayout->addWidget(named(new Spinner, "usersProgress"), 0, Qt::AlignCenter);
    pages_->addWidget(waiting);
    error_ = named(new Notice(QString(), QString()), "usersError");
    pages_->addWidget(error_);
    pages_->addWidget(named(new Notice("people", "No users found"), "usersEmpty"));

    // The index is bounds-checked, so -1 from the probe or a stale index after the rows shrink
    // gives null instead of reading past the vector.
    auto rowAt = [this](int i) -> const UserRow* {
        return i >= 0 && i < static_cast<int>(rows_.size()) ? &rows_[static_cast<std::size_t>(i)] : nullptr;
    };
    auto toggleOpen = [this, rowAt](int i) {
        if (const UserRow* r = rowAt(i)) setExpanded(r->id, !isExpanded(r->id));
    };
    CardList::Rows rows;
    rows.count = [this] { return static_cast<int>(rows_.size()); };
    // Every row gets one of the two probe-measured heights, chosen only by whether its id is
    // expanded.
    rows.height = [this](int i) { return isExpanded(rows_[static_cast<std::size_t>(i)].id) ? openHeight_ : closedHeight_; };
    rows.create = [this, toggleOpen, rowAt](QWidget* parent) -> QWidget* {
        return new UserCard(toggleOpen, rowAt, toggleAdmin_, adjustBalance_, parent);
    };
    rows.bind = [this](QWidget* card, int i) {
        const UserRow& r = rows_[static_cast<std::size_t>(i)];
        static_cast<UserCard*>(card)->bind(r, i, isExpanded(r.id));
    };
    list_ = named(new CardList(std::move(rows)), "usersList");
    pages_->addWidget(list_);

    // The probe has no parent, a no-op toggle and null actions, and it is destroyed when the
    // constructor ends. Its heights come from a default-constructed row, so a row's own text never
    // changes its height.
    UserCard probe([](int) {}, rowAt, nullptr, nullptr, nullptr);
    const UserRow sample;
    probe.bind(sample, -1, false);
    closedHeight_ = probe.sizeHint().height();
    probe.bind(sample, -1, true);
    openHeight_ = probe.sizeHint().height();
}

UsersTab::~UsersTab() = default;

// An unchanged state returns early without a reload. Otherwise the reload makes the list re-ask
// heights and rebind cards. Ids stay in the set even after their document disappears.
void UsersTab::setExpanded(const std::string& id, bool open) {
    if (open == isExpanded(id)) return;
    if (open)
        expanded_.insert(id);
    else
        expanded_.erase(id);
    list_->reload();
}

// The waiting page shows until the first delivery or error. listening_ prevents a second
// subscription on the same collection.
void UsersTab::listen() {
    if (listening_) return;
    listening_ = true;
    pages_->setCurrentIndex(0);
    listener_ = clients::Database::instance().collection("users").listen(
        this, [this](const clients::QuerySnapshot& snapshot) { showRows(snapshot); },
        [this](const cloud::Error& error) { showError(error); });
}

// The rows are cleared and the list reloaded, so no card keeps an index into old rows. The
// expanded ids are kept.
void UsersTab::stop() {
    listener_.cancel();
    listening_ = false;
    rows_.clear();
    list_->reload();
    pages_->setCurrentIndex(0);
}

// The new rows are built and sorted in a local vector before replacing rows_, so the list reloads
// only with a complete set. The tab shows page 2 when there are no rows and page 3 otherwise.
void UsersTab::showRows(const clients::QuerySnapshot& snapshot) {
    std::vector<UserRow> rows;
    rows.reserve(snapshot.docs.size());
    for (const cloud::DocumentSnapshot& doc : snapshot.docs) rows.push_back(UserRow::read(doc));
    sortByBalance(rows);
    rows_ = std::move(rows);
    list_->reload();
    pages_->setCurrentIndex(rows_.empty() ? 2 : 3);
}

// Clearing listening_ lets a later listen() subscribe again. The old rows are dropped and the
// error page (1) shows the store's message.
void UsersTab::showError(const cloud::Error& error) {
    listening_ = false;
    rows_.clear();
    list_->reload();
    error_->setText(QStringLiteral("Error: ") + QString::fromStdString(error.message()));
    pages_->setCurrentIndex(1);
}

}  // namespace app::admin

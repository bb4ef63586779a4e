/*
 * Runs the live Deposits or Withdrawals tab. A query on users whose request field is above zero
 * feeds apply(), which turns each document change into a RequestRow held in id order by
 * OrderedRows, then reloads the CardList and switches the stacked page. The CardList creates
 * RequestCards on demand and binds each one to a row index. A card's buttons resolve that index
 * through rowAt when pressed and hand the row to the tab's approve or reject Action. The
 * constructor measures card heights once on a probe card, and listen(), stop() and showError()
 * keep listening_, rows_ and the shown page in step.
 */
#include "admin/requests_tab.h"

#include <QHBoxLayout>
#include <QMoveEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "admin/card_values.h"
#include "colors.h"
#include "format.h"
#include "theme.h"
#include "widgets/isolated_text.h"
#include "widgets/money_text.h"
#include "widgets/tight_layout.h"

namespace app::admin {
namespace {

namespace c = fw::colors;

// Returns the last element of gameHistory only when that field is a non-empty array whose last
// element is a map; anything else gives nullptr, and read() then leaves wins and losses at zero.
const cloud::Map* lastEntry(const cloud::Map& data) {
    const cloud::Value* history = data.find("gameHistory");
    if (!history || !history->isArray() || history->asArray().empty()) return nullptr;
    const cloud::Value& last = history->asArray().back();
    return last.isMap() ? &last.asMap() : nullptr;
}

// Keeps at most the first eight characters and always appends "...", even for a short id: "abc"
// becomes "abc...".
QString shortId(const std::string& id) {
    const QString whole = QString::fromStdString(id);
    return (whole.size() > 8 ? whole.left(8) : whole) + QStringLiteral("...");
}

// A Paint is a function of the Scheme, so each of these returns a lambda that picks one field of
// whatever scheme it is given.
Paint cardFill() {
    return [](const Scheme& s) { return s.card; };
}
Paint textColour() {
    return [](const Scheme& s) { return s.text; };
}
Paint subtle() {
    return [](const Scheme& s) { return s.subtleText; };
}

// One request card; bound to a row of the tab as the list scrolls, and rebound
// whenever the live query delivers.
class RequestCard final : public Surface {
public:
    using RowAt = std::function<const RequestRow*(int)>;
    using Action = RequestsTab::Action;

    // The layout is fixed by kind. Deposit cards get Wins and Losses chips, and withdrawal cards
    // get a Total Won chip plus the warning strip. second_, third_ and warning_ stay null where
    // the kind builds none, and bind() touches only the ones its kind built.
    RequestCard(RequestKind kind, RowAt rowAt, Action approve, Action reject, QWidget* parent)
        : Surface(cardFill(), 12, parent), kind_(kind), rowAt_(std::move(rowAt)) {
        const bool deposit = kind == RequestKind::deposit;
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);

        auto* top = new QHBoxLayout;
        top->setSpacing(12);
        auto* avatar = new Surface([](const Scheme& s) { return fw::Theme::withOpacity(s.primary, 0.2); }, 24);
        avatar->setFixedSize(48, 48);
        auto* avatarLayout = tightLayout<QHBoxLayout>(-1, avatar);
        avatarLayout->addWidget(new Icon(deposit ? "person" : "monetization_on", 26, [](const Scheme& s) { return s.primary; }), 0,
                                Qt::AlignCenter);
        top->addWidget(avatar);
        auto* who = new QVBoxLayout;
        who->setSpacing(2);
        name_ = named(new Text(QString(), 16, QFont::Bold, textColour()), "requestName");
        name_->setElided(true);
        subtitle_ = named(new Text(QString(), 12, QFont::Normal, subtle()), "requestSubtitle");
        subtitle_->setElided(true);
        who->addWidget(name_);
        who->addWidget(subtitle_);
        top->addLayout(who, 1);
        const QColor tone = deposit ? c::green : c::red;
        auto* pill = new Surface(fixed(fw::Theme::withOpacity(tone, 0.15)), 8);
        auto* pillLayout = new QHBoxLayout(pill);
        pillLayout->setContentsMargins(12, 6, 12, 6);
        amount_ = named(new Text(QString(), 16, QFont::Bold, fixed(tone)), "requestAmount");
        pillLayout->addWidget(amount_);
        top->addWidget(pill, 0, Qt::AlignVCenter);
        column->addLayout(top);

        auto* chips = new QHBoxLayout;
        chips->setSpacing(8);
        balance_ = named(_buildStatChip("account_balance_wallet", "Balance", QString()), "balanceChip");
        chips->addWidget(balance_, 1);
        if (deposit) {
            second_ = named(_buildStatChip("emoji_events", "Wins", QString(), c::amber), "winsChip");
            third_ = named(_buildStatChip("cancel", "Losses", QString(), c::red), "lossesChip");
            chips->addWidget(second_, 1);
            chips->addWidget(third_, 1);
        } else {
            second_ = named(_buildStatChip("trending_up", "Total Won", QString(), c::green), "totalWonChip");
            chips->addWidget(second_, 1);
        }
        column->addLayout(chips);

        if (!deposit) {
            warning_ = named(new Surface(fixed(fw::Theme::withOpacity(c::red, 0.1)), 8), "insufficientWarning");
            warning_->setBorder(fixed(c::red), 1);
            auto* row = new QHBoxLayout(warning_);
            row->setContentsMargins(12, 8, 12, 8);
            row->setSpacing(8);
            row->addWidget(new Icon("warning", 20, fixed(c::red)));
            row->addWidget(new Text("Insufficient balance for withdrawal", 13, QFont::Medium, fixed(c::red)), 1);
            column->addWidget(warning_);
        }

        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        approve_ = named(new FilledButton("Approve", "check", fixed(c::green)), "approveButton");
        reject_ = named(new FilledButton("Reject", "close", fixed(c::red)), "rejectButton");
        buttons->addWidget(approve_, 1);
        buttons->addWidget(reject_, 1);
        column->addLayout(buttons);

        // The row is looked up through rowAt_ with row_ as it stands when the button is pressed,
        // so a card rebound to another index acts on the row it shows at that moment; placement_
        // is handed to onPressedRow as well.
        onPressedRow<RequestRow>(
            approve_, placement_, [this] { return rowAt_(row_); }, std::move(approve));
        onPressedRow<RequestRow>(
            reject_, placement_, [this] { return rowAt_(row_); }, std::move(reject));
    }

    // For a withdrawal, covered() decides the balance icon colour, the warning strip and whether
    // Approve is enabled. Balance 50 against a request of 80 shows the warning and disables
    // Approve, while 80 against 80 counts as covered.
    void bind(const RequestRow& row, int index) {
        row_ = index;
        placement_.showing(row.id);
        const bool deposit = kind_ == RequestKind::deposit;
        // The object name carries the document id, so each card can be told apart by the request
        // it currently shows.
        setObjectName(QString::fromLatin1(deposit ? "depositCard_" : "withdrawalCard_") + QString::fromStdString(row.id));
        name_->setText(isolated(row.name));
        subtitle_->setText(deposit ? QStringLiteral("ID: ") + shortId(row.id) : QStringLiteral("UPI: ") + isolated(row.upiId));
        amount_->setText(rupees(row.amount));
        balance_->setValue(rupees(row.balance));
        if (deposit) {
            second_->setValue(QString::number(row.wins));
            third_->setValue(QString::number(row.losses));
        } else {
            const bool covered = row.covered();
            balance_->setIconColor(covered ? c::green : c::red);
            second_->setValue(rupees(row.totalWinAmount));
            warning_->setVisible(!covered);
            approve_->setEnabled(covered);
        }
    }

protected:
    // Each move is reported to placement_ only after the base class has handled it.
    void moveEvent(QMoveEvent* event) override {
        Surface::moveEvent(event);
        placement_.moved();
    }

private:
    CardPlacement placement_;
    RequestKind kind_;
    RowAt rowAt_;
    int row_ = -1;
    Text* name_;
    Text* subtitle_;
    Text* amount_;
    StatChip* balance_;
    StatChip* second_ = nullptr;
    StatChip* third_ = nullptr;
    Surface* warning_ = nullptr;
    FilledButton* approve_;
    FilledButton* reject_;
};

}  // namespace

// The amount comes from depositRequest or withdrawalRequest according to kind. Missing numbers go
// through numberOr and missing texts take the defaults given. The whole document data is copied
// into the row, and the withdrawal handlers later take the UPI ID from it.
RequestRow RequestRow::read(const cloud::DocumentSnapshot& doc, RequestKind kind) {
    RequestRow r;
    r.id = doc.id();
    r.data = doc.data;
    r.amount = numberOr(doc.data, kind == RequestKind::deposit ? "depositRequest" : "withdrawalRequest");
    r.name = textOr(doc.data, "username", "Unknown Gamer");
    r.balance = numberOr(doc.data, "walletBalance");
    if (const cloud::Map* last = lastEntry(doc.data)) {
        r.wins = countOf(*last, "totalWins");
        r.losses = countOf(*last, "totalLosses");
    }
    r.upiId = textOr(doc.data, "upiId", "Not provided");
    r.totalWinAmount = numberOr(doc.data, "totalWinAmount");
    return r;
}

clients::Query RequestsTab::query(RequestKind kind) {
    return clients::Database::instance().collection("users").whereGreaterThan(
        kind == RequestKind::deposit ? "depositRequest" : "withdrawalRequest", cloud::Value(0.0));
}

RequestsTab::RequestsTab(RequestKind kind, Action approve, Action reject, QWidget* parent)
    : QWidget(parent), kind_(kind), approve_(std::move(approve)), reject_(std::move(reject)) {
    const bool deposit = kind == RequestKind::deposit;
    setObjectName(deposit ? "depositsTab" : "withdrawalsTab");
    const ListPages stack = listPages(this, "requests", deposit ? "account_balance_wallet" : "money_off",
                                      deposit ? "No deposit requests available" : "No withdrawal requests available");
    pages_ = stack.pages;
    error_ = stack.error;

    // Bounds-checked, so an index outside rows_, such as the probe's -1, gives nullptr instead of
    // reading past the vector.
    auto rowAt = [this](int index) -> const RequestRow* {
        return index >= 0 && index < static_cast<int>(rows_.size()) ? &rows_.rows()[static_cast<std::size_t>(index)] : nullptr;
    };
    // The CardList works only through these callbacks. height and bind index rows_ without a
    // check, so they must only be called with an index below count().
    CardList::Rows rows;
    rows.count = [this] { return static_cast<int>(rows_.size()); };
    rows.height = [this](int i) { return cardHeight(rows_.rows()[static_cast<std::size_t>(i)]); };
    // Every card the list creates shares the tab's kind, its rowAt and both of its Actions.
    rows.create = [this, rowAt](QWidget* parent) -> QWidget* { return new RequestCard(kind_, rowAt, approve_, reject_, parent); };
    rows.bind = [this](QWidget* card, int i) { static_cast<RequestCard*>(card)->bind(rows_.rows()[static_cast<std::size_t>(i)], i); };
    list_ = named(new CardList(std::move(rows)), "requestsList");
    pages_->addWidget(list_);

    // The card heights, measured once on a card of each form.
    RequestCard probe(kind_, rowAt, nullptr, nullptr, nullptr);
    // Amount 1 with balance 1 is covered, which hides the warning and gives plainHeight_. Balance
    // 0 leaves it uncovered, so on a withdrawal tab the warning strip shows and warningHeight_
    // includes it. On a deposit tab both binds give the same layout. The probe has null actions
    // and index -1, so it never reaches a row.
    RequestRow sample;
    sample.amount = 1.0;
    sample.balance = 1.0;
    probe.bind(sample, -1);
    plainHeight_ = probe.sizeHint().height();
    sample.balance = 0.0;
    probe.bind(sample, -1);
    warningHeight_ = probe.sizeHint().height();
}

RequestsTab::~RequestsTab() = default;

// Only a withdrawal row that its balance does not cover takes the taller height; every deposit row
// takes plainHeight_.
int RequestsTab::cardHeight(const RequestRow& row) const {
    return kind_ == RequestKind::withdrawal && !row.covered() ? warningHeight_ : plainHeight_;
}

// The listening_ flag turns repeated calls into no-ops. stop() and showError() clear it, so the
// next call registers a new listener.
void RequestsTab::listen() {
    if (listening_) return;
    listening_ = true;
    pages_->setCurrentIndex(0);
    listener_ = query(kind_).listenChanges(
        this, [this](const clients::QueryChanges& changes) { apply(changes); }, [this](const cloud::Error& error) { showError(error); });
}

// Cancels the listener and empties the rows, so a later listen() never shows cards left over from
// before.
void RequestsTab::stop() {
    listener_.cancel();
    listening_ = false;
    rows_.clear();
    list_->reload();
    pages_->setCurrentIndex(0);
}

// An initial delivery replaces everything held. After that, removed documents are erased, and
// added or modified ones are put, which replaces any row with the same id. The page then becomes 2
// when no rows remain and 3 otherwise.
void RequestsTab::apply(const clients::QueryChanges& changes) {
    if (changes.initial()) rows_.clear();
    for (const cloud::DocumentChange& change : changes.docChanges()) {
        if (change.type == cloud::DocumentChange::Type::Removed)
            rows_.erase(change.document.id());
        else
            rows_.put(RequestRow::read(change.document, kind_));
    }
    list_->reload();
    pages_->setCurrentIndex(rows_.empty() ? 2 : 3);
}

void RequestsTab::showError(const cloud::Error& error) {
    // Nothing held is shown as current. The store keeps the query: once it can be read
    // again its next delivery is the whole result; the next listen() also starts afresh.
    listening_ = false;
    rows_.clear();
    list_->reload();
    error_->setText(QStringLiteral("Error: ") + QString::fromStdString(error.message()));
    // Page 1 is the one holding error_, which now shows the store's message.
    pages_->setCurrentIndex(1);
}

}  // namespace app::admin

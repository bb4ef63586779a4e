/*
 * Builds the crash game's two panels about other players and runs the page's two loads that fill
 * them. The loads query the database, look up each player's user record, and shape the results
 * with the free helpers. WinnerTally keeps each player's best win and ranks the winners, and the
 * top-up helpers pad short lists with invented entries. Both panels store the last list they were
 * given and rebuild their row widgets only when a new list differs from it. A successful load
 * stores its rows in the screen and calls build(). A failed load either falls back to fixed rows
 * (active players) or leaves the current list unchanged (winners).
 */
#include "games/crash/aviator_activity_panels.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "app_log.h"
#include "colors.h"
#include "database_client.h"
#include "error.h"
#include "format.h"
#include "games/crash/aviator_game.h"
#include "icons.h"
#include "random.h"
#include "widgets/isolated_text.h"
#include "widgets/paint_helpers.h"
#include "widgets/plain_label.h"
#include "widgets/tight_layout.h"

namespace app::aviator {
namespace {

using cloud::Value;

// Each array holds five names, matching the nextInt(5) draws in topUpPlayers and topUpWinners, so
// changing the number of names means changing those draws too.
const char* const kFillerPlayers[] = {"Alex", "Sam", "Taylor", "Jordan", "Casey"};
const char* const kFillerWinners[] = {"Vikram", "Neha", "Raj", "Meera", "Arjun"};
constexpr const char* kDefaultAvatar = "assets/default_avatar.png";

// `l` in the panel's look.
QLabel* styled(QLabel* l, const QColor& colour, const char* name, int weight) {
    l->setObjectName(name);
    l->setFont(paint::font(11, weight));
    // The colour is set on a copy of the label's palette, which is then written back, so the
    // label's other palette roles stay as they were.
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

QLabel* rowLabel(const QString& text, const QColor& colour, const char* name, int weight = QFont::Normal) {
    return styled(plainLabel(text), colour, name, weight);
}

// Comparing the text first means an unchanged value touches neither text nor palette. For example,
// 2.0 gives "2.0×" in green, while 0 or any negative value gives the red dot in red.
void setValue(QLabel* label, double multiplier) {
    const QString text = ActiveBetsPanel::multiplierText(multiplier);
    if (label->text() == text) return;
    label->setText(text);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, multiplier > 0 ? fw::colors::greenAccent : fw::colors::red);
    label->setPalette(p);
}

}  // namespace

QString userLabel(const std::string& uid) {
    const QString id = QString::fromStdString(uid);
    // The length is counted in QString units. A uid of "abc123" gives "Userabc1", and a
    // three-character uid throws instead.
    if (id.size() < 4) throw FormatError("A player id is shorter than 4 characters: " + uid);
    return "User" + id.left(4);
}

void topUpPlayers(std::vector<ActivePlayer>& rows, fw::Random& random) {
    // Only fills up to kPanelMinimum (3); lists already at three or more, up to kActiveBetsLimit's
    // five, are left untouched. With one real row, this appends two rows whose ids are
    // "placeholder_1" and "placeholder_2", since each id uses the size before the push.
    while (rows.size() < static_cast<std::size_t>(kPanelMinimum)) {
        const QString name = kFillerPlayers[random.nextInt(5)];
        const double multiplier = 1.0 + 3.0 * random.nextDouble();
        rows.push_back(ActivePlayer{name, multiplier, "placeholder_" + QString::number(rows.size())});
    }
}

std::vector<ActivePlayer> fallbackPlayers(fw::Random& random) {
    std::vector<ActivePlayer> rows;
    rows.push_back(ActivePlayer{"Rahul", 1.3 + random.nextDouble(), "default_1"});
    rows.push_back(ActivePlayer{"Priya", 2.1 + random.nextDouble(), "default_2"});
    rows.push_back(ActivePlayer{"Amit", 0.0, "default_3"});
    return rows;
}

QColor medalColor(int position) {
    switch (position) {
        case 0:
            return fw::colors::amber;
        case 1:
            return QColor(0xAB, 0xB2, 0xB9);
        case 2:
            return QColor(0xCD, 0x7F, 0x32);
        default:
            return fw::colors::grey;
    }
}

std::vector<TopWinner> builtInWinners() {
    // Unlike topped-up winners, these entries already carry their medal colours, so they can be
    // shown without the recolouring pass that _fetchTopWinners runs.
    return {TopWinner{"Vikram", 7.5, kDefaultAvatar, medalColor(0)}, TopWinner{"Neha", 6.8, kDefaultAvatar, medalColor(1)},
            TopWinner{"Raj", 5.2, kDefaultAvatar, medalColor(2)}};
}

void topUpWinners(std::vector<TopWinner>& winners, fw::Random& random) {
    while (winners.size() < static_cast<std::size_t>(kPanelMinimum)) {
        const QString name = kFillerWinners[random.nextInt(5)];
        const double multiplier = 5.0 + 3.0 * random.nextDouble();
        // The medal is left as a default QColor here; _fetchTopWinners sets every colour by rank
        // once the list is complete.
        winners.push_back(TopWinner{name, multiplier, kDefaultAvatar, {}});
    }
}

bool WinnerTally::improves(const std::string& userId, double multiplier) const {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == userId; });
    // A player not yet tallied always improves. An equal multiplier does not, because the
    // comparison is strict, so a tie keeps the first record and skips the user lookup.
    return it == entries_.end() || it->second.multiplier < multiplier;
}

// Does no comparison of its own: callers check improves() first. Replacing in place keeps the
// entry at the position where the player first appeared.
void WinnerTally::record(const std::string& userId, TopWinner winner) {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == userId; });
    if (it == entries_.end())
        entries_.emplace_back(userId, std::move(winner));
    else
        it->second = std::move(winner);
}

std::vector<TopWinner> WinnerTally::ranked() const {
    std::vector<TopWinner> out;
    for (const auto& e : entries_) out.push_back(e.second);
    // For example, entries A 2.0, B 5.0, C 5.0 and D 3.0 rank as B, C, D: the stable sort keeps B
    // before C, and A is cut by the resize to three.
    std::stable_sort(out.begin(), out.end(), [](const TopWinner& a, const TopWinner& b) { return a.multiplier > b.multiplier; });
    if (out.size() > static_cast<std::size_t>(kPanelMinimum)) out.resize(kPanelMinimum);
    return out;
}

// ---- ActiveBetsPanel ----

ActiveBetsPanel::ActiveBetsPanel(QWidget* parent) : QFrame(parent), rows_(new QVBoxLayout) {
    setFixedWidth(120);
    setObjectName("activeBets");
    // The selector names the object, so the dark background and rounded corners do not spread to
    // the child labels.
    setStyleSheet("QFrame#activeBets { background: rgba(0,0,0,0.45); border-radius: 10px; }");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
    column->addWidget(rowLabel("ACTIVE BETS", fw::colors::amber, "activeBetsHeading", QFont::Bold));
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(3);
    // rows_ is added before the "You" row, so player rows are always inserted above it.
    column->addLayout(rows_);
    auto* you = new QWidget;
    you->setObjectName("activeBetYou");
    auto* line = new QHBoxLayout(you);
    line->setContentsMargins(0, 2, 0, 0);
    line->addWidget(rowLabel("You", fw::colors::white, "activeBetName", QFont::Bold));
    line->addStretch();
    youValue_ = rowLabel(QString(), fw::colors::red, "activeBetValue", QFont::Bold);
    line->addWidget(youValue_);
    column->addWidget(you);
    // you_ starts empty, so this first call never equals it and always writes the red dot into
    // youValue_.
    setYou(0.0);
    adjustSize();
}

QString ActiveBetsPanel::multiplierText(double multiplier) {
    // One decimal place, so 2.0 shows as "2.0×". Zero and negatives are not numbers to show and
    // get the red dot instead.
    return multiplier > 0 ? fw::Format::fixed(multiplier, 1) + "×" : QStringLiteral("🔴");
}

QWidget* ActiveBetsPanel::_buildPlayerListItem(const QString& name, double multiplier) {
    auto* row = new QWidget;
    row->setObjectName("activeBetRow");
    auto* line = tightLayout<QHBoxLayout>(-1, row);
    // A long name is cut with "…" and leaves the value its room.
    line->addWidget(styled(new ElidedLabel(isolated(name)), fw::colors::white70, "activeBetName", QFont::Normal), 1);
    // The label starts with empty text, which differs from any multiplierText result, so setValue
    // always applies both text and colour.
    auto* value = rowLabel(QString(), fw::colors::white, "activeBetValue", QFont::Bold);
    setValue(value, multiplier);
    line->addWidget(value);
    return row;
}

void ActiveBetsPanel::setPlayers(const std::vector<ActivePlayer>& players) {
    // The defaulted == compares name, multiplier and userId, so an identical reload neither
    // rebuilds the rows nor triggers a new layout request.
    if (players == players_) return;
    players_ = players;
    // Deleting a row widget also removes it from rows_, so the layout needs no separate clearing.
    for (QWidget* row : playerRows_) delete row;
    playerRows_.clear();
    for (const ActivePlayer& player : players_) {
        QWidget* row = _buildPlayerListItem(player.name, player.multiplier);
        rows_->addWidget(row);
        playerRows_.push_back(row);
    }
}

// The panel has no layout around it, so it takes its height itself whenever its rows
// change. Rows added to a shown panel show only at the next turn of the event loop, so a
// height taken right after adding them would leave them no room; the layout's request,
// which follows their showing, gives the height that holds them all.
bool ActiveBetsPanel::event(QEvent* event) {
    const bool handled = QFrame::event(event);
    // Only the height follows sizeHint; the width stays at the fixed 120.
    if (event->type() == QEvent::LayoutRequest) resize(width(), sizeHint().height());
    return handled;
}

void ActiveBetsPanel::setYou(double multiplier) {
    // Uses the same equality skip as setPlayers, so repeated calls with one value leave the label
    // alone.
    if (you_ == multiplier) return;
    you_ = multiplier;
    setValue(youValue_, multiplier);
}

// ---- WinnersPanel ----

WinnersPanel::WinnersPanel(QWidget* parent) : QWidget(parent), cards_(new QHBoxLayout) {
    auto* column = tightLayout<QVBoxLayout>(10, this);
    auto* heading = plainLabel("TODAY'S WINNERS");
    heading->setFont(paint::font(14, QFont::Bold));
    QPalette p = heading->palette();
    p.setColor(QPalette::WindowText, fw::colors::white70);
    heading->setPalette(p);
    column->addWidget(heading);
    cards_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(cards_);
}

void WinnersPanel::setPageWidth(double width) {
    if (width == pageWidth_) return;
    pageWidth_ = width;
    // At least 1 pixel wide; a page width of 400 gives 112. Cards built before the first call use
    // pageWidth_ 0 and so are 1 wide until this runs.
    for (QWidget* card : cardWidgets_) card->setFixedWidth(std::max(1, qRound(0.28 * pageWidth_)));
}

QWidget* WinnersPanel::_buildLeaderboardItem(const QString& name, const QColor& medal, double multiplier) {
    auto* card = new QFrame;
    card->setObjectName("winnerCard");
    // The medal colour drives three things: the card's border, the dot and the multiplier text.
    card->setStyleSheet(QString("QFrame#winnerCard { background: #161F2E; border: 2px solid %1; border-radius: 12px; }").arg(medal.name()));
    card->setFixedWidth(std::max(1, qRound(0.28 * pageWidth_)));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    auto* dot = plainLabel();
    dot->setFixedSize(20, 20);
    dot->setStyleSheet(QString("QLabel { background: %1; border-radius: 10px; }").arg(medal.name()));
    column->addWidget(dot, 0, Qt::AlignHCenter);
    auto* person = fw::Icons::label("person", 28, fw::colors::white);
    person->setFixedSize(44, 44);
    person->setAlignment(Qt::AlignCenter);
    person->setStyleSheet("QLabel { background: #616161; border-radius: 22px; }");
    column->addWidget(person, 0, Qt::AlignHCenter);
    auto* nameLabel = new ElidedLabel(isolated(name));
    nameLabel->setObjectName("winnerName");
    nameLabel->setFont(paint::font(14, QFont::Bold));
    nameLabel->setAlignment(Qt::AlignHCenter);
    nameLabel->setStyleSheet("QLabel { color: white; }");
    column->addWidget(nameLabel);
    // Two decimal places here, against one in ACTIVE BETS.
    auto* value = plainLabel(fw::Format::fixed(multiplier, 2) + "×");
    value->setObjectName("winnerMultiplier");
    value->setFont(paint::font(16, QFont::Bold));
    value->setAlignment(Qt::AlignHCenter);
    value->setStyleSheet(QString("QLabel { color: %1; }").arg(medal.name()));
    column->addWidget(value);
    return card;
}

void WinnersPanel::setWinners(const std::vector<TopWinner>& winners) {
    if (winners == winners_) return;
    winners_ = winners;
    // takeAt(0) empties the layout of both cards and stretches. A stretch item has no widget, so
    // deleting its widget() deletes a null pointer and does nothing.
    while (QLayoutItem* item = cards_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    cardWidgets_.clear();
    // A leading stretch, then a stretch after each card, spaces the cards evenly across the row.
    cards_->addStretch();
    for (const TopWinner& w : winners_) {
        QWidget* card = _buildLeaderboardItem(w.name, w.medalColor, w.multiplier);
        cards_->addWidget(card);
        cards_->addStretch();
        cardWidgets_.push_back(card);
    }
}

}  // namespace app::aviator

// ---- the page's loads ----

namespace app {
namespace {

using cloud::Value;

void logError(const char* prefix, const std::exception& e) {
    qCDebug(app::lcApp).noquote() << QString::fromUtf8(prefix) + QString::fromUtf8(e.what());
}

// A text key that may be absent or null; anything else there is a malformed record.
std::optional<QString> optionalText(const cloud::DocumentSnapshot& doc, const char* key) {
    const Value* v = doc.field(key);
    // Absent or null yields nullopt so the caller falls back. A value of another type throws, and
    // the load's catch treats it as a failed load.
    if (!v || v->isNull()) return std::nullopt;
    if (!v->isText()) throw FormatError(std::string(key) + " is not text");
    return QString::fromStdString(v->asText());
}

std::string requiredUserId(const cloud::DocumentSnapshot& doc) {
    const Value* v = doc.field("userId");
    // A missing or non-text userId throws, which fails the whole load rather than skipping that
    // record.
    if (!v || !v->isText()) throw FormatError("a record of " + doc.id() + " has no userId");
    return v->asText();
}

void requireExists(const cloud::DocumentSnapshot& user, const std::string& uid) {
    if (!user.exists) throw cloud::Error(cloud::code::kNotFound, "No user document: users/" + uid);
}

}  // namespace

QCoro::Task<> AviatorGameScreen::_fetchActivePlayers() {
    const clients::Database& db = clients::Database::instance();
    // At most kActiveBetsLimit (5) records. Each record's user lookup is awaited in turn, so one
    // load makes up to six requests.
    const clients::Query query = db.collection("active_games")
                                     .whereEqualTo("gameType", Value("aviator"))
                                     .whereEqualTo("active", Value(true))
                                     .orderBy("timestamp", true)
                                     .limit(aviator::kActiveBetsLimit);
    std::vector<aviator::ActivePlayer> rows;
    bool failed = false;
    try {
        const clients::QuerySnapshot result = co_await guard(query.get());
        for (const auto& doc : result.docs) {
            const std::string uid = requiredUserId(doc);
            const QString fallbackName = aviator::userLabel(uid);  // also refuses an id too short to show
            const clients::DocumentReference ref = db.collection("users").doc(uid);
            // Only the name: a player's record carries their whole history.
            std::vector<std::string> fields{"displayName"};
            const cloud::DocumentSnapshot user = co_await guard(ref.get(std::move(fields)));
            requireExists(user, uid);
            double multiplier = 0.0;
            // Any numeric type is accepted here. An absent or null value stays 0.0 and shows as
            // the red dot.
            if (const Value* m = doc.field("currentMultiplier"); m && !m->isNull()) {
                if (!m->isNumber()) throw FormatError("currentMultiplier is not a number");
                multiplier = m->asNumber();
            }
            rows.push_back(
                aviator::ActivePlayer{optionalText(user, "displayName").value_or(fallbackName), multiplier, QString::fromStdString(uid)});
        }
    } catch (const std::exception& e) {
        logError("Error fetching active players: ", e);
        failed = true;
    }
    // Rows gathered before the failure are discarded: the whole list becomes fallbackPlayers.
    if (failed) {
        _setDefaultPlayers();
        co_return;
    }
    // Topping up happens only on success, so an empty result becomes three invented players.
    aviator::topUpPlayers(rows, fw::Random::instance());
    activePlayers_ = std::move(rows);
    build();
}

void AviatorGameScreen::_setDefaultPlayers() {
    activePlayers_ = aviator::fallbackPlayers(fw::Random::instance());
    build();
}

QCoro::Task<> AviatorGameScreen::_fetchTopWinners() {
    const clients::Database& db = clients::Database::instance();
    // Today's midnight in local time. The timestamp passed on is its millisecond count times 1000.
    const QDateTime midnight(QDate::currentDate(), QTime(0, 0), Qt::LocalTime);
    const cloud::Timestamp start{midnight.toMSecsSinceEpoch() * 1000};
    const clients::Query query = db.collection("game_history")
                                     .whereEqualTo("gameType", Value("aviator"))
                                     .whereEqualTo("isWin", Value(true))
                                     .whereGreaterThanOrEqualTo("timestamp", Value(start))
                                     .orderBy("timestamp", true)
                                     .orderBy("multiplier", true)
                                     .limit(10);
    std::vector<aviator::TopWinner> winners;
    bool failed = false;
    try {
        const clients::QuerySnapshot result = co_await guard(query.get());
        aviator::WinnerTally tally;
        for (const auto& doc : result.docs) {
            const std::string uid = requiredUserId(doc);
            double multiplier = 1.0;
            if (const Value* m = doc.field("multiplier"); m && !m->isNull()) {
                // This is stricter than the active-players load, which accepts any number. A
                // multiplier not stored as a floating-point value throws and fails the whole load,
                // while an absent or null one counts as 1.0.
                if (!m->isDouble()) throw FormatError("multiplier is not a floating-point number");
                multiplier = m->asDouble();
            }
            // Wins that do not raise the player's best skip the user lookup entirely.
            if (!tally.improves(uid, multiplier)) continue;
            const clients::DocumentReference ref = db.collection("users").doc(uid);
            std::vector<std::string> fields{"displayName", "profileImage"};
            const cloud::DocumentSnapshot user = co_await guard(ref.get(std::move(fields)));
            requireExists(user, uid);
            const std::optional<QString> name = optionalText(user, "displayName");
            // userLabel, which throws on an id shorter than four characters, runs only when the
            // user has no display name.
            tally.record(uid, aviator::TopWinner{name ? *name : aviator::userLabel(uid),
                                                 multiplier,
                                                 optionalText(user, "profileImage").value_or("assets/default_avatar.png"),
                                                 {}});
        }
        winners = tally.ranked();
    } catch (const std::exception& e) {
        logError("Error fetching top winners: ", e);
        failed = true;
    }
    // On failure topWinners_ keeps what it already held, and build() is not called.
    if (failed) co_return;
    aviator::topUpWinners(winners, fw::Random::instance());
    // Colours follow the final order, invented winners included. With two real winners, the
    // invented third gets the bronze colour of position 2.
    for (std::size_t i = 0; i < winners.size(); ++i) winners[i].medalColor = aviator::medalColor(static_cast<int>(i));
    topWinners_ = std::move(winners);
    build();
}

}  // namespace app

/*
 * Builds the profile tab of the home shell and keeps it in step with the signed-in player's user
 * document. The constructor builds every widget first, calls refresh() once, then starts
 * _fetchUserProfile from the event loop. Each action coroutine follows the same path: it sets its
 * busy flag, calls refresh(), awaits its requests through tabGuard, reports the outcome with a
 * message bar, then clears the flag and refreshes again. refresh() rebuilds every visible value
 * from _userModel and the flags. refreshPhoto() decodes the picture to show from the chosen bytes
 * in _imageFile or from the stored base64 text. _userModel stays empty until a load succeeds, and
 * most actions do nothing until it is set.
 */
#include "profile/profile_screen.h"
#include "widgets/money_text.h"
#include "widgets/page_controls.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "accounts/login_screen.h"
#include "auth_client.h"
#include "clock.h"
#include "colors.h"
#include "database_client.h"
#include "dialog_layer.h"
#include "format.h"
#include "games/open_rounds.h"
#include "icons.h"
#include "media_clients.h"
#include "navigator.h"
#include "profile/profile_history.h"
#include "profile/tab_parts.h"
#include "start/closing_page.h"
#include "theme.h"
#include "widgets/isolated_text.h"
#include "widgets/paint_helpers.h"
#include "widgets/plain_label.h"
#include "widgets/tight_layout.h"

namespace app {

using profile::css;
using profile::label;

namespace {

// A failure of the load's own checks; its text reads "Exception: " and the reason.
class ProfileError : public std::runtime_error {
public:
    // The prefix shows in every message bar: a missing sign-in reads "Error loading profile:
    // Exception: No user logged in".
    explicit ProfileError(const std::string& reason) : std::runtime_error("Exception: " + reason) {}
};

// fromStdString reads the bytes as UTF-8, so non-ASCII names and e-mails come through intact.
QString toQ(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The round picture of diameter 120 with its edit-mode badge.
class ProfileAvatar final : public QAbstractButton {
public:
    // refresh() picks the badge: None outside edit mode, Edit when there is a picture, and Add
    // when there is none.
    enum class Badge { None, Edit, Add };

    explicit ProfileAvatar(QWidget* parent = nullptr) : QAbstractButton(parent) {
        // 132 leaves a 6 px margin around the 120 px circle, room for the 3 px ring and for the
        // badge, which reaches 128 plus its 2 px outline.
        setFixedSize(132, 132);
        setCursor(Qt::ArrowCursor);
    }
    // The pixmap's cacheKey is part of the layer key in paintEvent, so a new photo gets a new
    // cached layer rather than the old one.
    void setPhoto(const QPixmap& photo) {
        photo_ = photo;
        update();
    }
    // The hand cursor appears only while a badge shows. The button still emits clicks without a
    // badge, but ProfileScreen ignores them outside edit mode.
    void setBadge(Badge badge) {
        badge_ = badge;
        setCursor(badge == Badge::None ? Qt::ArrowCursor : Qt::PointingHandCursor);
        update();
    }
    [[nodiscard]] bool showsPhoto() const { return !photo_.isNull(); }
    [[nodiscard]] Badge badge() const { return badge_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The photo is scaled and clipped to its circle once per look, not at every frame.
        const QString key = QStringLiteral("profile-avatar|%1|%2").arg(photo_.cacheKey()).arg(static_cast<int>(badge_));
        p.drawImage(QPointF(0, 0), paint::cachedLayer(p, key, size(), [&](QPainter& q) { draw(q); }));
    }

private:
    void draw(QPainter& p) const {
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // A 120 px circle offset by 6 px, so its centre sits at (66, 66) inside the 132 px widget.
        const QRectF circle(6, 6, 120, 120);
        p.setPen(QPen(fw::colors::pinkAccent, 3));
        p.setBrush(fw::colors::grey900);
        p.drawEllipse(circle);
        if (!photo_.isNull()) {
            QPainterPath clip;
            // The clip is inset by half the 3 px pen, so the photo ends at the ring's inner edge
            // and leaves the visible ring intact.
            clip.addEllipse(circle.adjusted(1.5, 1.5, -1.5, -1.5));
            p.save();
            p.setClipPath(clip);
            // Cover the circle, cropping the longer side.
            const QSizeF scaled = QSizeF(photo_.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
            const QRectF target(circle.center().x() - scaled.width() / 2, circle.center().y() - scaled.height() / 2, scaled.width(),
                                scaled.height());
            p.drawPixmap(target, photo_, QRectF(photo_.rect()));
            p.restore();
        } else {
            // With no photo, a 64 px person icon is centred (offset 32). If the icon fails to
            // load, only the grey disk shows.
            const QPixmap person = fw::Icons::pixmap("person", 64, fw::colors::white70, devicePixelRatioF());
            if (!person.isNull()) p.drawPixmap(QPointF(circle.center().x() - 32, circle.center().y() - 32), person);
        }
        if (badge_ != Badge::None) {
            // A 36 px dot whose box runs from 92 to 128 on both axes, overlapping the circle's
            // lower right.
            const QRectF dot(circle.right() - 34, circle.bottom() - 34, 36, 36);
            p.setPen(QPen(fw::colors::black, 2));
            p.setBrush(fw::colors::pinkAccent);
            p.drawEllipse(dot);
            const QPixmap glyph =
                fw::Icons::pixmap(badge_ == Badge::Edit ? "edit" : "add_a_photo", 18, fw::colors::white, devicePixelRatioF());
            if (!glyph.isNull()) p.drawPixmap(QPointF(dot.center().x() - 9, dot.center().y() - 9), glyph);
        }
    }

    QPixmap photo_;
    Badge badge_ = Badge::None;
};

// _isLoading starts true, so the first refresh() shows the loading view until the fetch finishes.
ProfileScreen::ProfileScreen(QWidget* parent) : QWidget(parent) {
    setObjectName("profileScreen");
    setAttribute(Qt::WA_OpaquePaintEvent);

    // The line edits exist before the builders run, because the header and profile tab place them
    // and refresh() reads and toggles them.
    _usernameController = new QLineEdit;
    _emailController = new QLineEdit;
    _upiIdController = new QLineEdit;

    editButton_ = profile::iconButton("edit", fw::colors::pinkAccent, "editButton", "Edit profile");
    saveButton_ = profile::iconButton("check", fw::colors::greenAccent, "saveButton", "Save");
    logoutButton_ = profile::iconButton("logout", fw::colors::white, "logoutButton", "Log out");
    auto* actions = new QWidget;
    actions->setAttribute(Qt::WA_TranslucentBackground);
    auto* actionRow = tightLayout<QHBoxLayout>(4, actions);
    actionRow->addWidget(editButton_);
    actionRow->addWidget(saveButton_);
    actionRow->addWidget(logoutButton_);
    // Room for two 40 px buttons and the 4 px gap. refresh() shows only one of edit and save, so
    // two buttons are visible at a time.
    actions->setFixedWidth(2 * 40 + 4);
    // Entering edit mode only flips the flag. Nothing is written until save is clicked.
    connect(editButton_, &QToolButton::clicked, this, [this] {
        _isEditing = true;
        refresh();
    });
    // The task is started and not awaited. A second click during a save is dropped by the saving_
    // check and the disabled button.
    connect(saveButton_, &QToolButton::clicked, this, [this] { _updateProfile(); });
    connect(logoutButton_, &QToolButton::clicked, this, [this] { _logout(); });

    // Page order matters: refresh() uses index 0 as the loading view and widget(1) as the scroll
    // area added below.
    body_ = new QStackedWidget;
    body_->setObjectName("profileBody");
    body_->setAttribute(Qt::WA_TranslucentBackground);
    loadingView_ = profile::loadingView("profileLoading");
    body_->addWidget(loadingView_);

    content_ = new QWidget;
    // Top to bottom: header, the three stat cards, then the tab bar with its pages. The trailing
    // stretch keeps them packed at the top.
    QVBoxLayout* column = profile::contentColumn(content_, "profileContent", QMargins(24, 8, 24, 24), 20);
    column->addWidget(_buildProfileHeader());
    column->addWidget(_buildStatsCards());
    column->addWidget(_buildTabSection());
    column->addStretch(1);

    // One scrolling column, kept to a readable width on a wide window.
    auto* centred = new QWidget;
    centred->setAttribute(Qt::WA_TranslucentBackground);
    auto* centreRow = tightLayout<QHBoxLayout>(-1, centred);
    centreRow->addStretch(1);
    // The 760 px cap combined with equal stretches on both sides centres the column once the
    // window is wider than that.
    content_->setMaximumWidth(760);
    centreRow->addWidget(content_, 100);
    centreRow->addStretch(1);
    QScrollArea* scroll = profile::scrollArea(
        "profileScroll", "QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }");
    scroll->setWidget(centred);
    body_->addWidget(scroll);

    profile::layOutTab(this, profile::titleBar("GAMER PROFILE", actions), body_);

    refresh();
    // Started from the event loop: the tab is only put into its shell after it is made, and
    // a failure's message bar belongs to that shell's window.
    fw::Clock::instance().singleShot(std::chrono::milliseconds(0), this, [this] { _fetchUserProfile(); });
}

ProfileScreen::~ProfileScreen() = default;

void ProfileScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The widget is marked opaque, so Qt does not clear behind it first. This backdrop is what
    // fills the tab's area.
    profile::paintBackdrop(p, rect());
}

// ---- loading ----

QCoro::Task<> ProfileScreen::_fetchUserProfile() {
    // Reset to true because the first refresh may already have run with the flag set.
    _isLoading = true;
    refresh();
    try {
        const std::optional<clients::User> user = clients::Auth::instance().currentUser();
        if (!user) throw ProfileError("No user logged in");
        // The user document is keyed by the signed-in uid in "users". Save and delete address the
        // same path.
        const clients::DocumentReference ref = clients::Database::instance().collection("users").doc(user->uid);
        const cloud::DocumentSnapshot doc = co_await tabGuard(this, ref.get());
        // A missing document leaves _userModel unset, so save, delete and remove stay inert.
        if (!doc.exists) throw ProfileError("User profile not found");
        // The fields are filled from the parsed model, so editing starts from the stored values.
        _userModel = UserModel::fromJson(doc.data, user->uid);
        _usernameController->setText(toQ(_userModel->username));
        _emailController->setText(toQ(_userModel->email));
        // An absent UPI ID shows as an empty field, and saving turns an empty field back into no
        // value.
        _upiIdController->setText(_userModel->upiId ? toQ(*_userModel->upiId) : QString());
        // The history is only read here: the tab's own actions never change it.
        historyModel_->setHistory(_userModel->gameHistory);
        // Run after the model is set, so the stored picture is decoded unless bytes were already
        // chosen.
        refreshPhoto();
    } catch (const std::exception& e) {
        // Every failure lands here, including one thrown while parsing the document. The flag is
        // still cleared below, so the tab leaves the loading view.
        _showCustomSnackBar(QString("Error loading profile: ") + QString::fromUtf8(e.what()), true);
    }
    _isLoading = false;
    refresh();
}

// ---- saving ----

QCoro::Task<> ProfileScreen::_updateProfile() {
    // Without a model there is nothing to save, and a save already in flight makes this call
    // return at once.
    if (!_userModel || saving_) co_return;
    saving_ = true;
    _isLoading = true;
    refresh();
    try {
        // The typed values go into the model before any request. If a request fails, the model
        // keeps them and edit mode stays on for a retry.
        _userModel->username = _usernameController->text().toStdString();
        _userModel->email = _emailController->text().toStdString();
        const QString upi = _upiIdController->text();
        _userModel->upiId = upi.isEmpty() ? std::nullopt : std::optional<std::string>(upi.toStdString());
        // A chosen picture is uploaded before the text fields. If the upload throws, the field
        // update is skipped.
        if (_imageFile) {
            std::string base64 = _imageFile->toBase64().toStdString();
            co_await tabGuard(this, _userModel->updateProfilePhoto(std::move(base64)));
        }
        cloud::Map change;
        change.set("username", cloud::Value(_userModel->username));
        change.set("email", cloud::Value(_userModel->email));
        change.set("upiId", _userModel->upiId ? cloud::Value(*_userModel->upiId) : cloud::Value());
        const clients::DocumentReference ref = clients::Database::instance().collection("users").doc(_userModel->userId);
        co_await tabGuard(this, ref.update(std::move(change)));
        _showCustomSnackBar("Profile updated successfully! 🎮", false);
        // Edit mode ends only after both writes succeed. On failure the save button stays visible.
        _isEditing = false;
    } catch (const std::exception& e) {
        _showCustomSnackBar(QString("Failed to update profile: ") + QString::fromUtf8(e.what()), true);
    }
    saving_ = false;
    _isLoading = false;
    // _imageFile is not cleared after the upload, so the avatar keeps showing the chosen bytes.
    refreshPhoto();
    refresh();
}

// ---- the picture ----

QCoro::Task<> ProfileScreen::_pickImage() {
    // Pictures can be chosen only in edit mode. The avatar's click handler checks the same flag.
    if (!_isEditing) co_return;
    try {
        const std::optional<clients::PickedFile> picked = co_await tabGuard(this, clients::pickImage());
        // No file means the picker was closed without a choice, and nothing changes.
        if (!picked) co_return;
        // The bytes stay local until the next save uploads them. Only the avatar and badge update
        // now.
        _imageFile = QByteArray::fromStdString(picked->bytes);
        refreshPhoto();
        refresh();
    } catch (const std::exception& e) {
        _showCustomSnackBar(QString("Error selecting image: ") + QString::fromUtf8(e.what()), true);
    }
}

QCoro::Task<> ProfileScreen::_removeProfileImage() {
    // Needs a loaded model. The removing_ flag, together with the button being disabled in
    // refresh(), keeps removals from overlapping.
    if (!_userModel || removing_) co_return;
    removing_ = true;
    refresh();
    try {
        co_await tabGuard(this, _userModel->removeProfilePhoto());
        // The chosen bytes are dropped only after the removal succeeds, so on failure the chosen
        // picture stays shown.
        _imageFile.reset();
        _showCustomSnackBar("Profile image removed", false);
    } catch (const std::exception& e) {
        _showCustomSnackBar(QString("Error removing image: ") + QString::fromUtf8(e.what()), true);
    }
    removing_ = false;
    refreshPhoto();
    refresh();
}

// ---- deleting the amounts ----

QCoro::Task<> ProfileScreen::_deleteAmount() {
    // Without a model there are no amounts to clear, and no dialog opens.
    if (!_userModel) co_return;
    fw::DialogLayer* layer = fw::DialogLayer::of(this);
    auto* box = new QFrame;
    box->setObjectName("deleteDialog");
    box->setFixedWidth(380);
    box->setStyleSheet(QStringLiteral("QFrame#deleteDialog { background: %1; border-radius: 16px; }").arg(css(fw::colors::grey900)));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 22, 16, 12);
    column->setSpacing(14);
    column->addWidget(label("Delete Amount", 20, fw::colors::white, QFont::Bold));
    QLabel* question =
        label("Are you sure you want to permanently delete your amounts? This action cannot be undone.", 15, fw::colors::white70);
    question->setWordWrap(true);
    column->addWidget(question);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto textButton = [](const QString& text, const QString& name, const QColor& colour) {
        auto* b = new QPushButton(text);
        b->setObjectName(name);
        b->setCursor(Qt::PointingHandCursor);
        b->setFont(paint::font(14, QFont::Bold));
        b->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: transparent; border: none; border-radius: 8px; padding: 8px 14px; }"
                           "QPushButton:hover { background: %2; }")
                .arg(css(colour), css(fw::colors::white10)));
        return b;
    };
    QPushButton* cancel = textButton("CANCEL", "deleteCancel", fw::colors::grey);
    QPushButton* confirm = textButton("DELETE", "deleteConfirm", fw::colors::redAccent);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    // Each button closes the dialog with a bool answer, which the awaited show() returns.
    connect(cancel, &QPushButton::clicked, box, [layer, box] { layer->close(box, QVariant(false)); });
    connect(confirm, &QPushButton::clicked, box, [layer, box] { layer->close(box, QVariant(true)); });

    // An empty answer or false means the player did not confirm, and nothing is changed or
    // written.
    const std::optional<QVariant> answer = co_await tabGuard(this, layer->show(box, true));
    if (!answer || !answer->toBool()) co_return;

    _isLoading = true;
    refresh();
    // The current figures are kept so the model can be restored if the write fails.
    const double balance = _userModel->walletBalance, wins = _userModel->totalWinAmount, losses = _userModel->totalLossAmount;
    try {
        // The model is zeroed before the write so the refresh after a success shows zeros without
        // reloading.
        _userModel->totalWinAmount = 0.0;
        _userModel->totalLossAmount = 0.0;
        _userModel->walletBalance = 0.0;
        // Integers, as the other writers of these keys store a plain 0.
        cloud::Map zeros;
        zeros.set("totalWinAmount", cloud::Value(0));
        zeros.set("totalLossAmount", cloud::Value(0));
        zeros.set("walletBalance", cloud::Value(0));
        const clients::DocumentReference ref = clients::Database::instance().collection("users").doc(_userModel->userId);
        co_await tabGuard(this, ref.update(std::move(zeros)));
        _showCustomSnackBar("Amounts permanently deleted", false);
    } catch (const std::exception& e) {
        _showCustomSnackBar(QString("Failed to delete amounts: ") + QString::fromUtf8(e.what()), true);
        // The update wrote nothing: the figures are the stored ones, not zeros.
        if (_userModel) {
            _userModel->walletBalance = balance;
            _userModel->totalWinAmount = wins;
            _userModel->totalLossAmount = losses;
        }
    }
    _isLoading = false;
    refresh();
}

// ---- signing out ----

QCoro::Task<> ProfileScreen::_logout() {
    // A logout already running makes further clicks return at once; refresh() also disables the
    // button.
    if (loggingOut_) co_return;
    loggingOut_ = true;
    refresh();
    try {
        // A round a closed game page handed over is booked under this account first.
        co_await tabGuard(this, rounds::settled(kCloseBound));
        co_await tabGuard(this, clients::Auth::instance().signOut());
        // After signing out, the login screen is opened through the tab's navigator when one is
        // found.
        if (fw::Navigator* navigator = fw::Navigator::of(this)) openLoginAlone(*navigator);
    } catch (const std::exception& e) {
        _showCustomSnackBar(QString("Error during logout: ") + QString::fromUtf8(e.what()), true);
    }
    // Cleared on success too, so the button is enabled again if the tab is still shown.
    loggingOut_ = false;
    refresh();
}

// Every success and error message of the tab goes through this one helper.
void ProfileScreen::_showCustomSnackBar(const QString& message, bool isError) { profile::showCustomSnackBar(this, message, isError); }

// ---- figures ----

double ProfileScreen::_calculateWinRate() const {
    // An empty history returns 0 rather than dividing by zero.
    if (!_userModel || _userModel->gameHistory.empty()) return 0.0;
    const auto wins =
        std::count_if(_userModel->gameHistory.begin(), _userModel->gameHistory.end(), [](const GameHistory& h) { return h.isWin; });
    // 3 wins out of 8 games gives 3 / 8 × 100 = 37.5.
    return static_cast<double>(wins) / static_cast<double>(_userModel->gameHistory.size()) * 100.0;
}

// Uses the history model's format, so dates read the same in the list and elsewhere.
QString ProfileScreen::_formatDate(const TimePoint& date) { return ProfileHistoryModel::formatDate(date); }

// ---- building ----

QWidget* ProfileScreen::_buildProfileHeader() {
    auto* header = new QWidget;
    header->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = tightLayout<QVBoxLayout>(10, header);

    avatar_ = new ProfileAvatar;
    avatar_->setObjectName("profilePhoto");
    // Outside edit mode a click on the picture does nothing.
    connect(avatar_, &QAbstractButton::clicked, this, [this] {
        if (_isEditing) _pickImage();
    });
    column->addWidget(avatar_, 0, Qt::AlignHCenter);

    // Long names are cut with "…" rather than widening the header.
    nameLabel_ = new ElidedLabel("Player");
    nameLabel_->setFont(paint::font(24, QFont::Bold));
    nameLabel_->setStyleSheet(QStringLiteral("color: white; background: transparent; border: none;"));
    nameLabel_->setObjectName("usernameLabel");
    nameLabel_->setAlignment(Qt::AlignCenter);
    column->addWidget(nameLabel_);

    _usernameController->setObjectName("usernameField");
    _usernameController->setPlaceholderText("Username");
    _usernameController->setAlignment(Qt::AlignCenter);
    _usernameController->setFont(paint::font(20, QFont::Bold));
    // A fixed width keeps the header from jumping when switching between the label and the field.
    _usernameController->setFixedWidth(320);
    _usernameController->setStyleSheet(
        QStringLiteral("QLineEdit { color: white; background: %1; border: 1px solid %2; border-radius: 10px; padding: 6px 10px; }")
            .arg(css(fw::colors::grey850), css(fw::colors::pinkAccent)));
    column->addWidget(_usernameController, 0, Qt::AlignHCenter);

    // refresh() replaces the text with "ADMIN PLAYER" for admin accounts.
    roleBadge_ = label("PRO PLAYER", 12, fw::colors::white, QFont::Bold);
    roleBadge_->setObjectName("roleBadge");
    roleBadge_->setStyleSheet(QStringLiteral("color: white; border: none; border-radius: 12px; padding: 4px 14px;"
                                             "background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2);")
                                  .arg(css(fw::colors::purpleAccent), css(fw::colors::pinkAccent)));
    column->addWidget(roleBadge_, 0, Qt::AlignHCenter);
    return header;
}

QWidget* ProfileScreen::_buildStatsCards() {
    auto* row = new QWidget;
    row->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = tightLayout<QHBoxLayout>(12, row);
    winsValue_ = plainLabel();
    winsValue_->setObjectName("winsValue");
    balanceValue_ = plainLabel();
    balanceValue_->setObjectName("balanceValue");
    winRateValue_ = plainLabel();
    winRateValue_->setObjectName("winRateValue");
    // Equal stretch factors split the row into three equal cards.
    layout->addWidget(_buildStatCard("WINS", winsValue_, fw::colors::greenAccent), 1);
    layout->addWidget(_buildStatCard("BALANCE", balanceValue_, fw::colors::amberAccent), 1);
    layout->addWidget(_buildStatCard("WIN RATE", winRateValue_, fw::colors::cyanAccent), 1);
    return row;
}

// The card fill uses the colour at 12% opacity and the border at 45%. The value is drawn in the
// full colour.
QWidget* ProfileScreen::_buildStatCard(const QString& name, QLabel* value, const QColor& colour) {
    auto* card = new QFrame;
    card->setObjectName("statCard");
    card->setStyleSheet(QStringLiteral("QFrame#statCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
                            .arg(css(fw::Theme::withOpacity(colour, 0.12)), css(fw::Theme::withOpacity(colour, 0.45))));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(10, 14, 10, 14);
    column->setSpacing(4);
    // The value label is styled here, while the caller creates it and names it, so refresh() can
    // set its text.
    value->setFont(paint::font(22, QFont::Bold));
    value->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(css(colour)));
    value->setAlignment(Qt::AlignCenter);
    column->addWidget(value);
    QLabel* caption = label(name, 12, fw::colors::white70, QFont::Medium);
    caption->setAlignment(Qt::AlignCenter);
    column->addWidget(caption);
    return card;
}

QWidget* ProfileScreen::_buildTabSection() {
    // The titles are in the same order as the three pages added below.
    _tabController = profile::tabBar("profileTabs", {"PROFILE", "HISTORY", "STATS"});
    auto* pages = new QStackedWidget;
    pages->setObjectName("profileTabView");
    // The fixed height keeps the column from changing size when pages switch. The history list
    // scrolls inside it.
    pages->setFixedHeight(400);
    pages->addWidget(_buildProfileTab());
    pages->addWidget(_buildHistoryTab());
    pages->addWidget(_buildStatsTab());
    return profile::tabSection(_tabController, pages, 8, 0);
}

QWidget* ProfileScreen::_buildProfileTab() {
    auto* tab = new QWidget;
    tab->setObjectName("profileTab");
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(4, 8, 4, 0);
    column->setSpacing(10);
    _emailController->setObjectName("emailField");
    _upiIdController->setObjectName("upiIdField");
    // Read-only at build time. Each refresh() then sets read-only from the edit flag.
    column->addWidget(_buildProfileField("EMAIL", _emailController, "email", true));
    column->addWidget(_buildProfileField("UPI ID", _upiIdController, "account_balance_wallet", true));

    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(css(fw::colors::white24)));
    column->addWidget(divider);

    // Creates the label and stores it through the referenced member, so refresh() can update it
    // later.
    auto totalRow = [&](const QString& name, QLabel*& value, const QString& objectName, const QColor& colour) {
        auto* row = new QHBoxLayout;
        row->addWidget(label(name, 14, fw::colors::white70, QFont::Medium));
        row->addStretch(1);
        // A placeholder until the first refresh() writes the real total.
        value = label("₹0.00", 16, colour, QFont::Bold);
        value->setObjectName(objectName);
        row->addWidget(value);
        column->addLayout(row);
    };
    totalRow("TOTAL WIN AMOUNT", totalWinValue_, "totalWinAmountValue", fw::colors::greenAccent);
    totalRow("TOTAL LOSS AMOUNT", totalLossValue_, "totalLossAmountValue", fw::colors::redAccent);

    // Shown in both modes. _deleteAmount asks for confirmation before writing anything.
    deleteButton_ = new QPushButton(fw::Icons::icon("delete_forever", 20, fw::colors::white), "DELETE ALL AMOUNTS");
    deleteButton_->setObjectName("deleteAmountsButton");
    deleteButton_->setCursor(Qt::PointingHandCursor);
    deleteButton_->setFont(paint::font(14, QFont::Bold));
    deleteButton_->setMinimumHeight(44);
    deleteButton_->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 12px; }"
                                                "QPushButton:hover { background: %2; }")
                                     .arg(css(fw::colors::red700), css(fw::colors::red)));
    connect(deleteButton_, &QPushButton::clicked, this, [this] { _deleteAmount(); });
    column->addWidget(deleteButton_);

    removePhotoButton_ = new QPushButton("Remove Profile Picture");
    removePhotoButton_->setObjectName("removePhotoButton");
    removePhotoButton_->setCursor(Qt::PointingHandCursor);
    removePhotoButton_->setFont(paint::font(14, QFont::Medium));
    // The dimmed disabled style applies outside edit mode and while a removal runs.
    removePhotoButton_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 6px; }"
                                                     "QPushButton:disabled { color: %2; }")
                                          .arg(css(fw::colors::redAccent), css(fw::Theme::withOpacity(fw::colors::redAccent, 0.38))));
    connect(removePhotoButton_, &QPushButton::clicked, this, [this] { _removeProfileImage(); });
    column->addWidget(removePhotoButton_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return tab;
}

QWidget* ProfileScreen::_buildProfileField(const QString& name, QLineEdit* controller, const QString& iconName, bool readOnly) {
    auto* field = new QWidget;
    auto* column = tightLayout<QVBoxLayout>(6, field);
    column->addWidget(label(name, 12, fw::colors::white70, QFont::Bold));
    // The placeholder reuses the caption, for example "Enter EMAIL".
    controller->setPlaceholderText("Enter " + name);
    controller->setReadOnly(readOnly);
    controller->setFont(paint::font(15));
    controller->setMinimumHeight(44);
    // The icon is added as a leading action inside the field rather than as a separate label.
    controller->addAction(fw::Icons::icon(iconName, 20, fw::colors::pinkAccent), QLineEdit::LeadingPosition);
    column->addWidget(controller);
    return field;
}

QWidget* ProfileScreen::_buildHistoryTab() {
    // Page 0 is the empty state and page 1 the list. refresh() chooses between them by whether the
    // history is empty.
    historyStack_ = new QStackedWidget;
    historyStack_->setObjectName("historyTab");
    historyStack_->addWidget(_buildEmptyState("No game history yet", "sports_esports", "historyEmpty"));
    // Parented to the tab. Its rows are set only by _fetchUserProfile.
    historyModel_ = new ProfileHistoryModel(this);
    historyList_ = new QListView;
    historyList_->setObjectName("historyList");
    historyList_->setModel(historyModel_);
    historyList_->setItemDelegate(new ProfileHistoryDelegate(historyList_));
    // Uniform sizes let the view lay out rows without measuring each one.
    historyList_->setUniformItemSizes(true);
    historyList_->setSelectionMode(QAbstractItemView::NoSelection);
    historyList_->setFocusPolicy(Qt::NoFocus);
    historyList_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    historyList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    historyList_->setFrameShape(QFrame::NoFrame);
    historyList_->setStyleSheet("QListView { background: transparent; border: none; }" + profile::scrollBarStyle());
    historyList_->viewport()->setAutoFillBackground(false);
    historyStack_->addWidget(historyList_);
    return historyStack_;
}

QWidget* ProfileScreen::_buildStatsTab() {
    statsStack_ = new QStackedWidget;
    statsStack_->setObjectName("statsTab");
    statsStack_->addWidget(_buildEmptyState("No stats available yet", "bar_chart", "statsEmpty"));
    auto* list = new QWidget;
    list->setObjectName("statsList");
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(4, 8, 4, 0);
    column->setSpacing(6);
    // Returns the row as well, so the multiplier row can be hidden later.
    auto add = [&](const QString& name, QLabel*& value, const char* objectName) {
        value = plainLabel();
        value->setObjectName(objectName);
        QWidget* row = _buildStatRow(name, value);
        column->addWidget(row);
        return row;
    };
    add("Games Played", statGames_, "statGamesPlayed");
    add("Wins", statWins_, "statWins");
    add("Losses", statLosses_, "statLosses");
    add("Win Rate", statWinRate_, "statWinRate");
    add("Highest Win", statHighestWin_, "statHighestWin");
    add("Total Win Amount", statTotalWin_, "statTotalWinAmount");
    add("Total Loss Amount", statTotalLoss_, "statTotalLossAmount");
    // refresh() hides this row when no game has a multiplier above 0.
    highestMultiplierRow_ = add("Highest Multiplier", statHighestMultiplier_, "statHighestMultiplier");
    column->addStretch(1);
    statsStack_->addWidget(list);
    return statsStack_;
}

QWidget* ProfileScreen::_buildStatRow(const QString& name, QLabel* value) {
    auto* row = new QFrame;
    row->setObjectName("statRow");
    row->setStyleSheet(QStringLiteral("QFrame#statRow { background: %1; border-radius: 10px; }").arg(css(fw::colors::white10)));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 9, 14, 9);
    // The names are upper-cased for display, so "Games Played" shows as "GAMES PLAYED".
    layout->addWidget(label(name.toUpper(), 13, fw::colors::white70, QFont::Medium));
    layout->addStretch(1);
    value->setFont(paint::font(15, QFont::Bold));
    value->setStyleSheet("color: white; background: transparent; border: none;");
    layout->addWidget(value);
    return row;
}

// The holder adds the outer margins. The frame is named after objectName so its style selector
// matches only itself.
QWidget* ProfileScreen::_buildEmptyState(const QString& message, const QString& iconName, const QString& objectName) {
    auto* holder = new QWidget;
    auto* outer = new QVBoxLayout(holder);
    outer->setContentsMargins(4, 12, 4, 12);
    auto* box = new QFrame;
    box->setObjectName(objectName);
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 16px; }")
                           .arg(objectName, css(fw::colors::white10), css(fw::colors::white24)));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 32, 24, 32);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(profile::icon(iconName, 64, fw::colors::grey), 0, Qt::AlignHCenter);
    QLabel* text = label(message, 16, fw::colors::grey400, QFont::Medium);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addStretch(1);
    outer->addWidget(box);
    return holder;
}

// ---- showing the state ----

bool ProfileScreen::hasPicture() const { return _imageFile.has_value() || (_userModel && _userModel->profilePhotoBase64.has_value()); }

// Chosen bytes take priority over the stored base64. If decoding fails, the pixmap stays null and
// the avatar falls back to the person icon.
void ProfileScreen::refreshPhoto() {
    QPixmap shown;
    if (_imageFile) {
        shown.loadFromData(*_imageFile);
    } else if (_userModel) {
        if (const auto bytes = UserModel::base64ToBytes(_userModel->profilePhotoBase64))
            shown.loadFromData(QByteArray::fromStdString(*bytes));
    }
    photo_ = shown;
    avatar_->setPhoto(photo_);
}

void ProfileScreen::refresh() {
    // widget(1) is the scroll area, the second page added in the constructor.
    body_->setCurrentWidget(_isLoading ? loadingView_ : static_cast<QWidget*>(body_->widget(1)));

    // Only one of edit and save is visible at a time.
    editButton_->setVisible(!_isEditing);
    saveButton_->setVisible(_isEditing);
    saveButton_->setEnabled(!saving_);
    logoutButton_->setEnabled(!loggingOut_);

    const UserModel* m = _userModel ? &*_userModel : nullptr;
    // Outside edit mode there is no badge. While editing, the badge is Edit with a picture and Add
    // without one.
    avatar_->setBadge(!_isEditing ? ProfileAvatar::Badge::None : hasPicture() ? ProfileAvatar::Badge::Edit : ProfileAvatar::Badge::Add);
    // "Player" shows until a model has loaded.
    nameLabel_->setText(m ? isolated(toQ(m->username)) : QString("Player"));
    nameLabel_->setVisible(!_isEditing);
    _usernameController->setVisible(_isEditing);
    roleBadge_->setText(m && m->userRole == UserRole::admin ? "ADMIN PLAYER" : "PRO PLAYER");

    // When no model is loaded, this empty list is used instead, so every count below reads zero.
    const std::vector<GameHistory> none;
    const std::vector<GameHistory>& history = m ? m->gameHistory : none;
    const long long games = static_cast<long long>(history.size());
    // Wins are counted here directly. _calculateWinRate does its own count over the same history.
    const long long wins = std::count_if(history.begin(), history.end(), [](const GameHistory& h) { return h.isWin; });
    const double rate = _calculateWinRate();
    winsValue_->setText(QString::number(wins));
    balanceValue_->setText(rupees(m ? m->walletBalance : 0.0));
    winRateValue_->setText(fw::Format::fixed(rate, 1) + "%");

    // The e-mail and UPI fields are editable only in edit mode. Outside it their background turns
    // transparent.
    for (QLineEdit* field : {_emailController, _upiIdController}) {
        field->setReadOnly(!_isEditing);
        field->setStyleSheet(
            QStringLiteral("QLineEdit { color: white; background: %1; border: 1px solid %2; border-radius: 10px; padding: 4px 10px; }")
                .arg(_isEditing ? css(fw::colors::grey850) : QString("transparent"), css(fw::colors::white24)));
    }
    totalWinValue_->setText(rupees(m ? m->totalWinAmount : 0.0));
    totalLossValue_->setText(rupees(m ? m->totalLossAmount : 0.0));
    // The remove button shows whenever there is a picture, but it is enabled only while editing
    // and no removal is running.
    removePhotoButton_->setVisible(hasPicture());
    removePhotoButton_->setEnabled(_isEditing && !removing_);

    // Index 0 is the empty state on both pages.
    historyStack_->setCurrentIndex(history.empty() ? 0 : 1);
    statsStack_->setCurrentIndex(history.empty() ? 0 : 1);
    // With an empty history, the stats labels keep their old text but sit behind the empty page.
    if (!history.empty()) {
        // Both maxima start at 0, so losses never count as the highest win. Wins of 50 and 120
        // give 120.
        double highestWin = 0.0;
        double highestMultiplier = 0.0;
        for (const GameHistory& h : history) {
            if (h.isWin && h.resultAmount > highestWin) highestWin = h.resultAmount;
            // Games without a multiplier are skipped.
            if (h.multiplier && *h.multiplier > highestMultiplier) highestMultiplier = *h.multiplier;
        }
        statGames_->setText(QString::number(games));
        statWins_->setText(QString::number(wins));
        // Every game that is not a win counts as a loss: 8 games with 3 wins gives 5.
        statLosses_->setText(QString::number(games - wins));
        statWinRate_->setText(fw::Format::fixed(rate, 1) + "%");
        statHighestWin_->setText(rupees(highestWin));
        // m is non-null here, because a non-empty history can only come from a loaded model.
        statTotalWin_->setText(rupees(m->totalWinAmount));
        statTotalLoss_->setText(rupees(m->totalLossAmount));
        statHighestMultiplier_->setText("x" + fw::Format::fixed(highestMultiplier, 1));
        highestMultiplierRow_->setVisible(highestMultiplier > 0);
    }
}

}  // namespace app

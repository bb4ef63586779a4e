/*
 * Builds the registration page: a centred column in a scroll area holding a logo, a glowing title,
 * five checked input fields, three agreement check boxes, a start button and a sign-in link. Each
 * field goes through _buildFormField, which records its line edit, check, frame and error label in
 * State::_formKey; validateForm walks that list in display order. registerUser needs every field
 * to pass and all three boxes ticked, then awaits UserModel::registerUser with the button in its
 * loading state, and after a success waits one second before openHomeIfShown. An 800 ms controller
 * drives onEntrance, which fades the column in and slides it up.
 */
#include "accounts/register_screen.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>
#include <vector>

#include "accounts/field_frame.h"
#include "accounts/login_screen.h"
#include "animation_controller.h"
#include "assets.h"
#include "clock.h"
#include "colors.h"
#include "curve.h"
#include "home/home_screen.h"
#include "icons.h"
#include "models/user_model.h"
#include "navigator.h"
#include "theme.h"
#include "tween.h"
#include "widgets/css.h"
#include "widgets/glow_label.h"
#include "widgets/message_bars.h"
#include "widgets/paint_helpers.h"
#include "widgets/painted_once.h"
#include "widgets/picture_fade.h"
#include "widgets/plain_label.h"
#include "widgets/progress_indicator.h"
#include "widgets/transparent_scroll_area.h"
#include "widgets/tight_layout.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using fw::Theme;

// The column never grows wider than this; on wider windows the stretches beside it take the rest.
constexpr int kColumnMaxWidth = 560;
constexpr int kSideMargin = 24;
constexpr int kTopMargin = 32;

// One red for both a field frame's error border and the message label under that field, so the two
// always match.
const QColor kFieldError = fw::colors::red300;

// The main button: pink accent, a game-controller icon and the label; while a
// registration runs it is disabled and shows a small white indicator instead.
class StartButton final : public QAbstractButton {
public:
    // The ring is a child of the button, created hidden and shown only by setLoading.
    explicit StartButton(const QString& text, QWidget* parent = nullptr)
        : QAbstractButton(parent),
          ring_(new ProgressIndicator({.diameter = 20,
                                       .stroke = 2.5,
                                       .colour = fw::colors::white,
                                       .motion = progress::pulse,
                                       .translucent = false,
                                       .clickThrough = true},
                                      this)) {
        setText(text);
        setFixedHeight(55);
        setCursor(Qt::PointingHandCursor);
        ring_->setObjectName("startProgress");
        ring_->hide();
    }
    // Disabling is what makes clicks and the Enter-key click() do nothing while loading; loading_
    // also enters the cache key, so the picture changes.
    void setLoading(bool loading) {
        loading_ = loading;
        setEnabled(!loading);
        ring_->setVisible(loading);
        update();
    }
    QSize sizeHint() const override { return {240, 55}; }

protected:
    // Keeps the ring centred on every resize: on a 240 x 55 button a 20 x 20 ring lands at (110,
    // 17), using integer division.
    void resizeEvent(QResizeEvent*) override { ring_->move((width() - ring_->width()) / 2, (height() - ring_->height()) / 2); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The key holds every input that changes the picture (text, enabled, pressed, loading), so
        // a state change never reuses an old picture; the size is passed separately.
        const QString key = QStringLiteral("start-button|%1|%2|%3|%4").arg(text()).arg(isEnabled()).arg(isDown()).arg(loading_);
        p.drawImage(QPointF(0, 0), paint::cachedLayer(p, key, size(), [&](QPainter& q) { draw(q); }));
    }

private:
    void draw(QPainter& p) const {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Disabled, which includes loading, draws the accent at 55% opacity.
        p.setBrush(isEnabled() ? fw::colors::pinkAccent : Theme::withOpacity(fw::colors::pinkAccent, 0.55));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
        // Pressed adds a darkening layer over the same rounded shape.
        if (isDown()) {
            p.setBrush(fw::colors::black12);
            p.drawRoundedRect(QRectF(rect()), 12, 12);
        }
        // While loading, only the background is drawn; the ring child sits on top.
        if (loading_) return;
        const QFont label = paint::font(16, QFont::Bold, 1.5);
        const double textWidth = QFontMetricsF(label).horizontalAdvance(text());
        const double iconSize = 24, gap = 10;
        // Centres icon, gap and text as one group: with width 240 and text 150 wide, the group is
        // 184 wide and starts at 28.
        const double left = (width() - (iconSize + gap + textWidth)) / 2;
        p.setPen(fw::colors::white);
        p.setFont(fw::Icons::font(static_cast<int>(iconSize)));
        p.drawText(QRectF(left, 0, iconSize, height()), Qt::AlignCenter, fw::Icons::glyph(QStringLiteral("sports_esports")));
        p.setFont(label);
        p.drawText(QRectF(left + iconSize + gap, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

    ProgressIndicator* ring_;
    bool loading_ = false;
};

// The box around the agreement rows.
class AgreementBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The key is constant, so the cached picture varies only with the size passed beside it.
        p.drawImage(QPointF(0, 0), paint::cachedLayer(p, QStringLiteral("agreement-box"), size(), [&](QPainter& q) {
                        q.setRenderHint(QPainter::Antialiasing);
                        q.setPen(QPen(Theme::withOpacity(fw::colors::purpleAccent, 0.3), 1));
                        q.setBrush(fw::Theme::withOpacity(fw::colors::purple, 0.08));
                        // Insetting by half a pixel puts the 1 px border on pixel centres inside
                        // the widget, so no edge is cut off.
                        q.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
                    }));
    }
};

// A check box drawn from its picture while its look stays the same.
class AgreementCheck final : public PaintedOnce<QCheckBox> {
public:
    using PaintedOnce<QCheckBox>::PaintedOnce;

protected:
    // Checked state, pressed state and text make up the look; a change to any of them gives a new
    // picture.
    QString look() const override { return QStringLiteral("%1|%2|").arg(isChecked()).arg(isDown()) + text(); }
};

// The page's column; it draws the logo's purple glow behind the logo, and the title
// with its glow.
class Column final : public QWidget {
public:
    using QWidget::QWidget;
    QWidget* logo = nullptr;
    GlowLabel* title = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        // Nothing is drawn until build has set logo.
        if (!logo) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The logo is a child of the column, so its geometry is already in the column's
        // coordinates, and the glow is painted under it.
        paint::glow(p, QRectF(logo->geometry()).adjusted(10, 10, -10, -10), 40, Theme::withOpacity(fw::colors::purple, 0.45), 24, 2);
        // The title's glow is painted by the column because the column paints before its children,
        // so the glow stays behind the title text.
        if (title) title->paintGlow(p);
    }
};

// The logo, 100 high, centred in its 100 x 100 box.
class Logo final : public QWidget {
public:
    explicit Logo(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(100, 100); }

protected:
    void paintEvent(QPaintEvent*) override {
        // The pixmap is fetched on every paint; when it cannot be loaded the box stays empty.
        const QPixmap logo = fw::Assets::pixmap(QStringLiteral("assets/logo.png"));
        if (logo.isNull()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The huge width leaves the height as the only limit, so the logo is always 100 high: 400
        // x 200 becomes 200 x 100, placed at x = -50 and clipped to the box.
        const QSizeF fitted = QSizeF(logo.size()).scaled(1e6, 100, Qt::KeepAspectRatio);
        const QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(), fitted.height());
        p.drawPixmap(target, logo, QRectF(logo.rect()));
    }
};

// Labels paint their text with WindowText, so changing that colour in the palette recolours the
// text.
void setLook(QLabel* label, const QFont& font, const QColor& colour) {
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QLabel* makeLabel(const QString& content, const QFont& font, const QColor& colour) {
    auto* label = plainLabel(content);
    setLook(label, font, colour);
    return label;
}

}  // namespace

// Widgets and flags of the page, created by build and shared by every method.
struct RegisterScreen::State {
    struct Field {
        // One entry of _formKey; validateForm reads the text from controller, runs validator, and
        // writes the result to error and frame.
        QLineEdit* controller;
        Validator validator;
        FieldFrame* frame;
        QLabel* error;
        QToolButton* toggle;  // null for a field without one
    };

    // Filled in by build; the password and confirm fields are also read by refreshObscured and the
    // confirm check.
    QLineEdit* _usernameController = nullptr;
    QLineEdit* _emailController = nullptr;
    QLineEdit* _phoneController = nullptr;
    QLineEdit* _passwordController = nullptr;
    QLineEdit* _confirmPasswordController = nullptr;
    // What validating the form runs: every field with its check.
    std::vector<Field> _formKey;
    // Taken from _formKey after build so refreshObscured can update their icons.
    QToolButton* passwordToggle = nullptr;
    QToolButton* confirmPasswordToggle = nullptr;
    StartButton* startButton = nullptr;
    QScrollArea* scroll = nullptr;
    Column* column = nullptr;
    PictureFade* fade = nullptr;

    // Mirrors of the three check boxes, written by their toggled signals and read only by
    // registerUser.
    bool _acceptPrivacy = false;
    bool _acceptTerms = false;
    bool _acceptRisk = false;
    // True from just before the registration request until it ends; a second registerUser returns
    // at once.
    bool _isLoading = false;
    // Both passwords start hidden.
    bool _obscurePassword = true;
    bool _obscureConfirmPassword = true;

    fw::AnimationController* _controller = nullptr;
    // Entrance curves over the controller's 0-to-1 value: opacity 0 to 1, and a vertical offset
    // from 0.2 to 0 of the column's height.
    fw::Tween<double> _fadeAnimation{0.0, 1.0, fw::Curve::easeIn()};
    fw::Tween<QPointF> _slideAnimation{QPointF(0, 0.2), QPointF(0, 0), fw::Curve::easeOut()};
};

// build runs first because onEntrance needs s.column and s.fade; onEntrance(0.0) puts the column
// in its starting place and opacity before the first frame.
RegisterScreen::RegisterScreen() : state_(std::make_unique<State>()) {
    setObjectName("registerScreen");
    build();
    State& s = *state_;
    // Parented to the page, so the page deletes it.
    s._controller = new fw::AnimationController(800ms, this);
    QObject::connect(s._controller, &fw::AnimationController::valueChanged, this, [this](double v) { onEntrance(v); });
    onEntrance(0.0);
    s._controller->forward();
}

RegisterScreen::~RegisterScreen() = default;

void RegisterScreen::build() {
    State& s = *state_;
    auto* outer = tightLayout<QVBoxLayout>(-1, this);
    s.scroll = transparentScrollArea();
    // The viewport must not paint its own background, so the page's gradient shows through.
    s.scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(s.scroll);

    auto* stage = new QWidget;
    auto* stageLayout = new QVBoxLayout(stage);
    stageLayout->setContentsMargins(kSideMargin, kTopMargin, kSideMargin, kTopMargin);
    s.column = new Column;
    s.column->setMaximumWidth(kColumnMaxWidth);
    // The column takes the width up to its cap; the stretches share what is left.
    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    // A stretch of 100 against 1 + 1 lets the column take almost all the width up to its cap.
    centred->addWidget(s.column, 100, Qt::AlignTop);
    centred->addStretch(1);
    stageLayout->addLayout(centred);
    // Keeps the column at the top when the window is taller than the content.
    stageLayout->addStretch(1);
    s.scroll->setWidget(stage);
    stage->setAutoFillBackground(false);  // setWidget turns it on; the page paints the backdrop

    // Spacing 0, so each gap in the column is the explicit addSpacing after each widget.
    auto* column = tightLayout<QVBoxLayout>(0, s.column);

    auto* logo = new Logo;
    s.column->logo = logo;
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    auto* title = new GlowLabel(QStringLiteral("CREATE YOUR ACCOUNT"), fw::colors::purple, 20);
    title->setObjectName("title");
    setLook(title, paint::font(26, QFont::Bold, 3), fw::colors::white);
    title->setAlignment(Qt::AlignCenter);
    s.column->title = title;
    column->addWidget(title);
    column->addSpacing(8);
    auto* subtitle = makeLabel(QStringLiteral("Join the adventure"), paint::font(16), fw::colors::grey);
    subtitle->setAlignment(Qt::AlignCenter);
    column->addWidget(subtitle);
    column->addSpacing(32);

    // Every name ends in "Field": _buildFormField chops that suffix to name the field's toggle and
    // error label.
    auto makeField = [](const char* name) {
        auto* field = new QLineEdit;
        field->setObjectName(name);
        return field;
    };
    s._usernameController = makeField("usernameField");
    s._emailController = makeField("emailField");
    s._phoneController = makeField("phoneField");
    s._passwordController = makeField("passwordField");
    s._confirmPasswordController = makeField("confirmPasswordField");

    // Only an empty text fails, so a single space passes: " " gives the empty message.
    auto required = [](QString message) { return [message](const QString& value) { return value.isEmpty() ? message : QString(); }; };
    FormFieldOptions emailKeyboard, phoneKeyboard;
    emailKeyboard.keyboardType = Qt::ImhEmailCharactersOnly;
    phoneKeyboard.keyboardType = Qt::ImhDialableCharactersOnly;
    column->addWidget(_buildFormField(s._usernameController, QStringLiteral("Choose Your Username"), QStringLiteral("person"),
                                      required(QStringLiteral("Every hero needs a name"))));
    column->addSpacing(16);
    column->addWidget(_buildFormField(
        s._emailController, QStringLiteral("Email Address"), QStringLiteral("email"),
        [](const QString& value) {
            // Only emptiness and a missing '@' are checked: "a@" passes, "ab" fails.
            return value.isEmpty() || !value.contains(u'@') ? QStringLiteral("Enter a valid email for quest notifications") : QString();
        },
        emailKeyboard));
    column->addSpacing(16);
    column->addWidget(_buildFormField(s._phoneController, QStringLiteral("Phone Number"), QStringLiteral("phone"),
                                      required(QStringLiteral("Enter your contact frequency")), phoneKeyboard));
    column->addSpacing(16);
    column->addWidget(_buildFormField(
        s._passwordController, QStringLiteral("Create Password"), QStringLiteral("lock"),
        [](const QString& value) { return value.size() < 6 ? QStringLiteral("Password must be at least 6 characters strong") : QString(); },
        {.isPassword = true, .obscureText = s._obscurePassword, .onToggleVisibility = [this] {
             state_->_obscurePassword = !state_->_obscurePassword;
             refreshObscured();
         }}));
    column->addSpacing(16);
    column->addWidget(_buildFormField(s._confirmPasswordController, QStringLiteral("Confirm Password"), QStringLiteral("lock_outline"),
                                      [this](const QString& value) {
                                          return value != state_->_passwordController->text()
                                                     ? QStringLiteral("Passwords do not match. Try again!")
                                                     : QString();
                                      },
                                      {.isPassword = true, .obscureText = s._obscureConfirmPassword, .onToggleVisibility = [this] {
                                           state_->_obscureConfirmPassword = !state_->_obscureConfirmPassword;
                                           refreshObscured();
                                       }}));
    // _buildFormField creates the toggles and stores them only in _formKey, so they are looked up
    // here by controller.
    for (const State::Field& field : s._formKey) {
        if (field.controller == s._passwordController) s.passwordToggle = field.toggle;
        if (field.controller == s._confirmPasswordController) s.confirmPasswordToggle = field.toggle;
    }
    // Sets the initial toggle icons; until then the buttons have none.
    refreshObscured();
    column->addSpacing(24);

    auto* agreement = new AgreementBox;
    auto* rows = new QVBoxLayout(agreement);
    rows->setContentsMargins(16, 14, 16, 12);
    rows->setSpacing(6);
    rows->addWidget(makeLabel(QStringLiteral("PLAYER AGREEMENT"), paint::font(14, QFont::Bold, 2), fw::colors::purpleAccent));
    rows->addSpacing(4);
    // Each box starts from its flag, which is false, and writes the flag back on every toggle.
    QCheckBox* privacy = _buildCheckbox([this](bool v) { state_->_acceptPrivacy = v; },
                                        QStringLiteral("I accept the Privacy Policy of the realm"), s._acceptPrivacy);
    privacy->setObjectName("acceptPrivacy");
    QCheckBox* terms = _buildCheckbox([this](bool v) { state_->_acceptTerms = v; },
                                      QStringLiteral("I agree to the Terms and Conditions of play"), s._acceptTerms);
    terms->setObjectName("acceptTerms");
    QCheckBox* risk =
        _buildCheckbox([this](bool v) { state_->_acceptRisk = v; }, QStringLiteral("I enter this world at my own risk"), s._acceptRisk);
    risk->setObjectName("acceptRisk");
    for (QCheckBox* box : {privacy, terms, risk}) rows->addWidget(box, 0, Qt::AlignLeft);
    column->addWidget(agreement);
    column->addSpacing(28);

    s.startButton = new StartButton(QStringLiteral("START YOUR JOURNEY"));
    s.startButton->setObjectName("startButton");
    // A click starts registerUser; whether it proceeds is decided by the checks at its start.
    QObject::connect(s.startButton, &QAbstractButton::clicked, this, [this] { registerUser(); });
    // Enter in any field presses the button (which does nothing while a registration runs).
    for (QLineEdit* field :
         {s._usernameController, s._emailController, s._phoneController, s._passwordController, s._confirmPasswordController})
        QObject::connect(field, &QLineEdit::returnPressed, s.startButton, &QAbstractButton::click);
    column->addWidget(s.startButton);
    column->addSpacing(12);

    auto* loginLink = new QPushButton(QStringLiteral("Already a player? Sign in to continue your quest"));
    loginLink->setObjectName("loginLink");
    loginLink->setFont(paint::font(14, QFont::Medium));
    loginLink->setCursor(Qt::PointingHandCursor);
    loginLink->setFlat(true);
    loginLink->setStyleSheet(
        QStringLiteral("QPushButton { color: #E040FB; background: transparent; border: none; padding: 8px 12px; }"
                       "QPushButton:pressed { background: rgba(224, 64, 251, 30); border-radius: 6px; }"));
    QObject::connect(loginLink, &QPushButton::clicked, this, [this] {
        // Pushes a new login page over this one; with no navigator the click does nothing.
        if (fw::Navigator* nav = navigator()) nav->push(new LoginScreen, fw::Transition::fade(500ms, 300ms));
    });
    column->addWidget(loginLink, 0, Qt::AlignHCenter);

    // The entrance fades the whole column in; the effect goes once it has played.
    s.fade = new PictureFade(s.column);
}

QWidget* RegisterScreen::_buildFormField(QLineEdit* controller, const QString& label, const QString& icon, Validator validator,
                                         FormFieldOptions options) {
    auto* block = new QWidget;
    // A 6 px gap separates caption, frame and error label.
    auto* layout = tightLayout<QVBoxLayout>(6, block);
    auto* frame = new FieldFrame(controller, FieldLook{fw::colors::white10, Theme::withOpacity(fw::colors::purpleAccent, 0.4),
                                                       fw::colors::pinkAccent, kFieldError, kFieldError, 1.2, 2.0});
    QLabel* caption = makeLabel(label, paint::font(13, QFont::Medium, 0.5), fw::colors::white70);
    // A click on the caption puts focus in the field.
    frame->focusOnClick(caption);
    layout->addWidget(caption);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(14, 6, 8, 6);
    row->setSpacing(10);
    row->addWidget(fw::Icons::label(icon, 22, fw::colors::purpleAccent));
    controller->setFrame(false);
    controller->setFont(paint::font(15));
    controller->setMinimumHeight(32);
    controller->setInputMethodHints(options.keyboardType);
    // The starting echo mode; refreshObscured later sets it again for both password fields from
    // their flags.
    controller->setEchoMode(options.obscureText.value_or(false) ? QLineEdit::Password : QLineEdit::Normal);
    // White text straight on the frame's fill, set by a style sheet of the field's own: the
    // page's scroll area has a style sheet, and under it the X11 platform drew a palette's
    // transparent base white, which hid the white text.
    controller->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; "
                                             "selection-background-color: %2; selection-color: %1; }")
                                  .arg(css(fw::colors::white), css(Theme::withOpacity(fw::colors::pinkAccent, 0.5))));
    row->addWidget(controller, 1);
    // Named after the field: "passwordField" has "passwordToggle" and "passwordError".
    const QString base = controller->objectName().chopped(QStringLiteral("Field").size());
    QToolButton* toggle = nullptr;
    // Only password fields get a toggle; the page is the connection's context, so the callback
    // stops with the page.
    if (options.isPassword) {
        toggle = new QToolButton;
        toggle->setObjectName(base + QStringLiteral("Toggle"));
        toggle->setCursor(Qt::PointingHandCursor);
        toggle->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
        toggle->setIconSize(QSize(22, 22));
        if (options.onToggleVisibility) QObject::connect(toggle, &QToolButton::clicked, this, options.onToggleVisibility);
        row->addWidget(toggle);
    }
    layout->addWidget(frame);

    auto* error = makeLabel(QString(), paint::font(12), kFieldError);
    error->setObjectName(base + QStringLiteral("Error"));
    error->setContentsMargins(12, 0, 0, 0);
    // Hidden until validateForm gives it a message.
    error->hide();
    layout->addWidget(error);

    // Pushed in build order, which is also the order validateForm checks them in.
    state_->_formKey.push_back({controller, std::move(validator), frame, error, toggle});
    return block;
}

QCheckBox* RegisterScreen::_buildCheckbox(std::function<void(bool)> onChanged, const QString& label, bool value) {
    auto* box = new AgreementCheck(label);
    // The value is set before the signal is connected, so the starting value never calls
    // onChanged.
    box->setChecked(value);
    box->setFont(paint::font(14));
    box->setCursor(Qt::PointingHandCursor);
    QPalette palette = box->palette();
    palette.setColor(QPalette::WindowText, fw::colors::grey);
    palette.setColor(QPalette::Base, fw::colors::grey900);
    palette.setColor(QPalette::Text, fw::colors::purpleAccent);
    box->setPalette(palette);
    // Runs for every toggle, whether from a click or from setChecked later.
    QObject::connect(box, &QCheckBox::toggled, this, [onChanged = std::move(onChanged)](bool checked) { onChanged(checked); });
    return box;
}

void RegisterScreen::refreshObscured() {
    State& s = *state_;
    // Puts one field and its toggle in line with its flag; a field without a toggle only gets its
    // echo mode.
    auto apply = [](QLineEdit* field, QToolButton* toggle, bool hidden) {
        field->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
        if (!toggle) return;
        // Crossed out while the text is hidden, open while it shows.
        const QString icon = hidden ? QStringLiteral("visibility_off") : QStringLiteral("visibility");
        toggle->setIcon(fw::Icons::icon(icon, 22, fw::colors::white70));
        // Keeps the name of the shown icon on the button as a dynamic property.
        toggle->setProperty("iconName", icon);
    };
    apply(s._passwordController, s.passwordToggle, s._obscurePassword);
    apply(s._confirmPasswordController, s.confirmPasswordToggle, s._obscureConfirmPassword);
}

// value runs 0 to 1: with a column 1000 high, at 0 it is transparent and moved to y = 32 + 200 =
// 232; at 1 it is opaque at y = 32.
void RegisterScreen::onEntrance(double value) {
    State& s = *state_;
    if (s.fade) s.fade->setOpacity(paint::safeOpacity(s._fadeAnimation.at(value)));
    const double offset = s._slideAnimation.at(value).y() * s.column->height();
    // kTopMargin equals the stage's top margin, so at the end the column is back where the layout
    // put it.
    s.column->move(s.column->x(), kTopMargin + static_cast<int>(std::lround(offset)));
    // After the last step the effect is removed and s.fade cleared, so later calls only move the
    // column.
    if (value >= 1.0 && s.fade) {
        s.column->setGraphicsEffect(nullptr);  // deletes it
        s.fade = nullptr;
    }
}

void RegisterScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The backdrop is cached under this key for the current size: a diagonal gradient from black
    // to deep purple and back.
    paint::opaqueBackdrop(p, QStringLiteral("register-backdrop"), size(), [&](QPainter& q) {
        QLinearGradient fill(0, 0, width(), height());
        fill.setColorAt(0.0, fw::colors::black);
        fill.setColorAt(0.5, fw::colors::deepPurple);
        fill.setColorAt(1.0, fw::colors::black);
        q.fillRect(rect(), fill);
    });
}

// Every field is checked even after one fails, so all messages appear at once; the result is true
// only when all are empty.
bool RegisterScreen::validateForm() {
    bool valid = true;
    for (const State::Field& field : state_->_formKey) {
        const QString message = field.validator(field.controller->text());
        field.error->setText(message);
        field.error->setVisible(!message.isEmpty());
        field.frame->setError(!message.isEmpty());
        valid = valid && message.isEmpty();
    }
    return valid;
}

// Keeps the guard flag and the button's look in step.
void RegisterScreen::setLoading(bool loading) {
    state_->_isLoading = loading;
    state_->startButton->setLoading(loading);
}

void RegisterScreen::_showErrorSnackbar(const QString& message) { bars::show(this, bars::floating(message, fw::colors::red800)); }

// Steps in order: leave while loading, validate fields, check agreements, set loading, await the
// request, report, clear loading.
QCoro::Task<> RegisterScreen::registerUser() {
    State& s = *state_;
    // When already loading it leaves before validateForm, so the messages stay as they are.
    if (s._isLoading || !validateForm()) co_return;
    // Checked after the fields, so field messages are shown first.
    if (!s._acceptPrivacy || !s._acceptTerms || !s._acceptRisk) {
        _showErrorSnackbar(QStringLiteral("Please agree to all conditions to join the adventure!"));
        co_return;
    }
    // Set before the await, so repeat clicks and Enter presses during the request do nothing.
    setLoading(true);
    try {
        // Trimmed text is sent; the phone number is checked but not sent.
        std::string username = s._usernameController->text().trimmed().toStdString();
        std::string email = s._emailController->text().trimmed().toStdString();
        std::string password = s._passwordController->text().trimmed().toStdString();
        const std::optional<UserModel> user =
            co_await guard(UserModel::registerUser(std::move(email), std::move(password), std::move(username)));
        // An empty result counts as a failed registration.
        if (!user) {
            _showErrorSnackbar(QStringLiteral("Quest failed! Character creation unsuccessful."));
        } else {
            bars::show(this, bars::floating(QStringLiteral("Account created! Welcome to Zorvanta!"), fw::colors::green));
            // The page is the timer's context, so the call does not happen once the page is gone;
            // the one-second pause lets the message be seen.
            fw::Clock::instance().singleShot(1s, this, [this] { openHomeIfShown(); });
        }
    } catch (const std::exception& e) {
        // A std::exception thrown by the request is reported with its text.
        _showErrorSnackbar(QStringLiteral("An error occurred in your journey: ") + QString::fromUtf8(e.what()));
    }
    // Reached after a result, an empty result or a caught exception.
    setLoading(false);
}

void RegisterScreen::openHomeIfShown() {
    fw::Navigator* nav = navigator();
    // Once the page has been closed or covered, the moment for this step has passed.
    if (isClosed() || !nav || nav->top() != this) return;
    // Replaces this page, so a back request does not return to registration.
    nav->replace(new HomeScreen, fw::Transition::fade(500ms, 300ms));
}

}  // namespace app

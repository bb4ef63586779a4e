/*
 * Builds and runs the sign-in page: an animated backdrop of a glow and drifting specks, a
 * translucent card with email and password fields, and a LOGIN action. build() creates the widgets
 * and stores them in State, which every later method reads. A periodic timer passes each new
 * backdrop value to moveBackground, which marks only the changed areas for repaint, and paintEvent
 * redraws the backdrop and the specks inside them. loginUser validates the fields and swaps the
 * button for a progress indicator. It then signs in, checks the admin list and the player record,
 * and either replaces the page or shows a floating error bar.
 */
#include "accounts/login_screen.h"

#include <QAbstractButton>
#include <QDate>
#include <QEvent>
#include <QPaintEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <random>

#include "accounts/field_frame.h"
#include "accounts/login_backdrop.h"
#include "accounts/register_screen.h"
#include "assets.h"
#include "auth_client.h"
#include "games/open_rounds.h"
#include "clock.h"
#include "colors.h"
#include "database_client.h"
#include "error.h"
#include "home/home_screen.h"
#include "home/page_links.h"
#include "icons.h"
#include "models/user_model.h"
#include "navigator.h"
#include "theme.h"
#include "timer.h"
#include "widgets/message_bars.h"
#include "widgets/paint_helpers.h"
#include "widgets/plain_label.h"
#include "widgets/progress_indicator.h"
#include "widgets/tight_layout.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using fw::Theme;

// Shades the page names loosely ("light red", "dark purple", ...).
const QColor kLightRed = fw::colors::red300;
// Border colour of a field that has an error and focus; kLightRed is used for an unfocused error
// and for the error text.
const QColor kStrongRed = fw::colors::red;
const QColor kDarkRed = fw::colors::red900;
const QColor kLightPink = fw::colors::pink200;
const QColor kLightPurple = fw::colors::purple200;
const QColor kDarkPurple = fw::colors::purple900;

// One generator per index builds each speck, so changing this count adds or drops specks at the
// end and leaves the existing ones as they were.
constexpr int kParticles = 30;
// The backdrop's cycle (the specks drift 50 px and the glow swells twice) and its tick.
constexpr fw::Clock::Duration kBackgroundCycle = std::chrono::seconds(20);
// Each tick advances the backdrop value t by 100 ms / 20 s = 0.005 of a cycle.
constexpr fw::Clock::Duration kBackgroundTick = std::chrono::milliseconds(100);
// The card is min(400, 0.9 × page width) wide: a 300 px page gets a 270 px card, and a 600 px page
// gets 400.
constexpr int kCardMaxWidth = 400;
constexpr int kCardPadding = 24;

// Shown both for the auth code "user-not-found" and for a signed-in user with no record in
// "users".
const QString kUserNotFound = QStringLiteral("No user found with this email.");
const QString kUnexpected = QStringLiteral("An unexpected error occurred.");

// One floating speck of the background; its values come from a generator seeded with
// its number, so it looks the same on every frame.
struct Particle {
    double x = 0, y = 0, opacity = 0, width = 0, height = 0;
    int colour = 0;
};

std::array<Particle, kParticles> makeParticles() {
    std::array<Particle, kParticles> out;
    for (int i = 0; i < kParticles; ++i) {
        // The generator is rebuilt for each index rather than shared, so particle i's values never
        // depend on how many particles were drawn before it.
        std::mt19937 generator(static_cast<std::mt19937::result_type>(i));
        std::uniform_real_distribution<double> fraction(0.0, 1.0);
        std::uniform_int_distribution<int> colour(0, 3);
        Particle& p = out[static_cast<std::size_t>(i)];
        // Each value is a fraction in [0, 1). speckAt scales x and y by the page size, paintEvent
        // maps opacity to alpha, and width and height set the speck's size.
        p.x = fraction(generator);
        p.y = fraction(generator);
        p.opacity = fraction(generator);
        p.width = fraction(generator);
        p.height = fraction(generator);
        p.colour = colour(generator);
    }
    return out;
}

// Where particle `p` lies at background value t on a page of `size`.
QRectF speckAt(const Particle& p, double t, QSizeF size) {
    const double w = size.width(), h = size.height();
    // t runs from 0 up to, but not including, 1, so the drift grows from 0 to 50 px over a cycle.
    // The modulo keeps it inside the page when the page is shorter than 50 px.
    const double drift = std::fmod(50.0 * t, h);
    // Wraps the speck back to the top. For example, with p.y = 0.95, h = 600 and t = 0.8, (570 +
    // 40) mod 600 gives 10.
    const double top = std::fmod(p.y * h + drift, h);
    // Each side is 2 to 5 px: width 0.5 gives 3.5 px.
    return {p.x * w, top, 2 + 3 * p.width, 2 + 3 * p.height};
}

QColor particleColour(int index) {
    static const QColor colours[] = {fw::colors::cyan, kLightPink, kLightPurple, fw::colors::amber};
    // makeParticles only yields 0 to 3. The clamp keeps any other index inside the four-entry
    // table.
    return colours[std::clamp(index, 0, 3)];
}

// Maps the three known auth codes to fixed messages. Any other code shows the error's own message
// after "Login failed: ".
QString authFailure(const cloud::Error& e) {
    if (e.code() == "user-not-found") return kUserNotFound;
    if (e.code() == "wrong-password") return QStringLiteral("Incorrect password. Please try again.");
    if (e.code() == "network-request-failed") return QStringLiteral("Network error. Check your internet connection.");
    return QStringLiteral("Login failed: ") + QString::fromStdString(e.message());
}

// The LOGIN button: a gradient bar with bold, spaced white text.
class GradientButton final : public QAbstractButton {
public:
    explicit GradientButton(const QString& text, QWidget* parent = nullptr) : QAbstractButton(parent) {
        setText(text);
        setFixedHeight(55);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return {200, 55}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The pressed state is part of the key, so pressed and released buttons each keep their
        // own cached image.
        const QString key = QStringLiteral("login-button|%1|%2").arg(text()).arg(isDown());
        p.drawImage(QPointF(0, 0), paint::cachedLayer(p, key, size(), [&](QPainter& q) {
                        q.setRenderHint(QPainter::Antialiasing);
                        // The gradient runs horizontally across the full button width, from purple
                        // through pink to deep purple.
                        QLinearGradient fill(0, 0, width(), 0);
                        fill.setColorAt(0.0, fw::colors::purple);
                        fill.setColorAt(0.5, fw::colors::pink);
                        fill.setColorAt(1.0, fw::colors::deepPurple);
                        q.setPen(Qt::NoPen);
                        q.setBrush(fill);
                        q.drawRoundedRect(QRectF(rect()), 15, 15);
                        // A pressed button gets a translucent black layer over the same rounded
                        // shape, darkening it without changing the gradient.
                        if (isDown()) {
                            q.setBrush(fw::colors::black12);
                            q.drawRoundedRect(QRectF(rect()), 15, 15);
                        }
                        q.setFont(paint::font(18, QFont::Bold, 2));
                        q.setPen(fw::colors::white);
                        q.drawText(rect(), Qt::AlignCenter, text());
                    }));
    }
};

// A text button whose letters are filled with a diagonal gradient.
class GradientTextButton final : public QAbstractButton {
public:
    GradientTextButton(const QString& text, QColor from, QColor to, QWidget* parent = nullptr)
        : QAbstractButton(parent), from_(from), to_(to) {
        setText(text);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        const QFontMetricsF m(paint::font(14, QFont::Medium));
        // The size is the text's advance and line height, rounded up, plus 16 px each. For
        // example, a 200.3 px advance gives a width of 217.
        return {static_cast<int>(std::ceil(m.horizontalAdvance(text()))) + 16, static_cast<int>(std::ceil(m.height())) + 16};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The letters' outline is costly to build and fill; each look is drawn once.
        const QString key = QStringLiteral("gradient-link|%1|%2|%3|%4").arg(text()).arg(from_.rgba()).arg(to_.rgba()).arg(isDown());
        p.drawImage(QPointF(0, 0), paint::cachedLayer(p, key, size(), [&](QPainter& q) {
                        q.setRenderHint(QPainter::Antialiasing);
                        if (isDown()) {
                            q.setPen(Qt::NoPen);
                            q.setBrush(fw::colors::white10);
                            q.drawRoundedRect(QRectF(rect()), 4, 4);
                        }
                        QPainterPath path;
                        // addText puts the baseline at y = 0, so the path sits mostly above the
                        // origin. The translate that follows moves its bounding-box centre onto
                        // the widget's centre.
                        path.addText(0, 0, paint::font(14, QFont::Medium), text());
                        const QRectF box = path.boundingRect();
                        path.translate(QRectF(rect()).center() - box.center());
                        const QRectF placed = path.boundingRect();
                        // The gradient spans the placed letters rather than the widget, so the two
                        // colours always run from the first letter to the last.
                        QLinearGradient fill(placed.topLeft(), placed.bottomRight());
                        fill.setColorAt(0.0, from_);
                        fill.setColorAt(1.0, to_);
                        q.setPen(Qt::NoPen);
                        q.setBrush(fill);
                        q.drawPath(path);
                    }));
    }

private:
    QColor from_, to_;
};

// The product's name painted through the title gradient.
class TitleText final : public QWidget {
public:
    explicit TitleText(const QString& text, QWidget* parent = nullptr) : QWidget(parent), text_(text) {
        setAccessibleName(text);
        // The height is the title font's line height plus 8 px. The width is left to the layout,
        // and paintEvent centres the text in it.
        setFixedHeight(static_cast<int>(std::ceil(QFontMetricsF(font()).height())) + 8);
    }
    static QFont font() { return paint::font(28, QFont::Bold, 2, QStringLiteral("RubikDirt")); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paint::gradientText(p, text_, font(), QRectF(rect()).center(), paint::titleStops());
    }

private:
    QString text_;
};

// The round logo badge: a pink-to-purple disc holding the logo.
class LogoBadge final : public QWidget {
public:
    explicit LogoBadge(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(120, 120); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // A gradient disc and a scaled picture that never change: drawn once.
        p.drawImage(QPointF(0, 0), paint::cachedLayer(p, QStringLiteral("login-logo"), size(), [&](QPainter& q) {
                        q.setRenderHint(QPainter::Antialiasing);
                        q.setRenderHint(QPainter::SmoothPixmapTransform);
                        const QRectF disc(rect());
                        QRadialGradient fill(disc.center(), disc.width() / 2);
                        fill.setColorAt(0.0, Theme::withOpacity(fw::colors::pink, 0.8));
                        // The centre is pink at 0.8 opacity and fades to dark purple at the disc's
                        // edge.
                        fill.setColorAt(1.0, kDarkPurple);
                        q.setPen(Qt::NoPen);
                        q.setBrush(fill);
                        q.drawEllipse(disc);
                        const QPixmap logo = fw::Assets::pixmap(QStringLiteral("assets/logo.png"));
                        // If the logo cannot be loaded, the badge shows the bare disc.
                        if (!logo.isNull()) {
                            // Fits the logo inside 100 × 100 keeping its aspect ratio. A 400 × 200
                            // image becomes 100 × 50, centred in the 120 px disc.
                            const QSizeF fitted = QSizeF(logo.size()).scaled(100, 100, Qt::KeepAspectRatio);
                            const QRectF target(disc.center().x() - fitted.width() / 2, disc.center().y() - fitted.height() / 2,
                                                fitted.width(), fitted.height());
                            q.drawPixmap(target, logo, QRectF(logo.rect()));
                        }
                    }));
    }
};

// The translucent card; it also draws the glows of the pieces it holds behind them.
class Card final : public QWidget {
public:
    // One glow painted on the card behind a held widget. The radius, blur and spread go to
    // paint::glow, and the offset shifts the widget's rectangle before drawing.
    struct Glow {
        QWidget* around;
        double radius;
        QColor colour;
        double blur;
        double spread;
        QPointF offset;
    };
    explicit Card(QWidget* parent = nullptr) : QWidget(parent) {}
    void addGlow(Glow glow) { glows_.push_back(glow); }

protected:
    void paintEvent(QPaintEvent* event) override {
        // The card is drawn again whenever the glow behind it takes a step: its own look
        // (the translucent fill, the edge and the glows it holds) is drawn once per layout.
        QString key = QStringLiteral("login-card");
        std::vector<QRectF> shapes;
        for (const Glow& g : glows_) {
            // A hidden widget gets a null rectangle, so its glow is skipped. While the progress
            // indicator replaces LOGIN, the card is drawn without the button's glow.
            shapes.push_back(g.around->isVisible()
                                 ? QRectF(QPointF(g.around->mapTo(this, QPoint(0, 0))), QSizeF(g.around->size())).translated(g.offset)
                                 : QRectF());
            const QRectF& r = shapes.back();
            // The key records every glow's rectangle, so moving, resizing or hiding a held widget
            // produces a new cached image instead of a stale one.
            key += QStringLiteral("|%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        }
        QPainter p(this);
        const QImage& look = paint::cachedLayer(p, key, size(), [&](QPainter& q) {
            q.setRenderHint(QPainter::Antialiasing);
            q.setPen(QPen(Theme::withOpacity(fw::colors::purpleAccent, 0.5), 1));
            q.setBrush(fw::colors::argb(0xB3000000));
            // The rectangle is inset by half a pixel so the 1 px pen falls fully inside the
            // widget.
            q.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
            for (std::size_t i = 0; i < glows_.size(); ++i) {
                const Glow& g = glows_[i];
                if (!shapes[i].isNull()) paint::glow(q, shapes[i], g.radius, g.colour, g.blur, g.spread);
            }
        });
        paint::eachRect(p, event->region(), [&](const QRect&) { p.drawImage(QPointF(0, 0), look); });
    }

private:
    std::vector<Glow> glows_;
};

// What the scroll area holds: the card centred, with its purple glow around it.
class Stage final : public QWidget {
public:
    explicit Stage(QWidget* parent = nullptr) : QWidget(parent) {}
    QWidget* card = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override {
        // Before build() sets the card there is nothing to draw. The stage fills no background, so
        // the page's backdrop shows through.
        if (!card) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paint::eachRect(p, event->region(), [&](const QRect&) {
            // The card is a child of the stage, so its geometry() is already in stage coordinates
            // and the glow stays around it as it moves.
            paint::glow(p, QRectF(card->geometry()), 20, Theme::withOpacity(fw::colors::purple, 0.3), 30, 5);
        });
    }
};

// Error labels start hidden. showError reveals one when it is given a non-empty message.
QLabel* errorLabel(const char* name) {
    auto* label = plainLabel();
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setFont(paint::font(12));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kLightRed);
    label->setPalette(palette);
    label->setContentsMargins(12, 0, 0, 0);
    label->hide();
    return label;
}

void showError(QLabel* label, QWidget* box, const QString& message) {
    label->setText(message);
    // An empty message hides the label and clears the red border, so validate() can reset a field
    // that was fixed.
    label->setVisible(!message.isEmpty());
    // The box must be a FieldFrame. Every box that gamingInputDecoration returns is one.
    static_cast<FieldFrame*>(box)->setError(!message.isEmpty());
}

}  // namespace

// Page state shared by build(), the timer, painting and sign-in. The widget pointers are set once
// in build() and are not owned here.
struct LoginScreen::State {
    clients::Auth& auth = clients::Auth::instance();
    clients::Database& database = clients::Database::instance();

    QLineEdit* emailField = nullptr;
    QLineEdit* passwordField = nullptr;
    QWidget* emailBox = nullptr;
    QWidget* passwordBox = nullptr;
    QLabel* emailError = nullptr;
    QLabel* passwordError = nullptr;
    QToolButton* passwordToggle = nullptr;
    GradientButton* loginButton = nullptr;
    ProgressIndicator* progress = nullptr;
    QAbstractButton* registerLink = nullptr;
    QScrollArea* scroll = nullptr;
    Card* card = nullptr;
    QLabel* footer = nullptr;

    // Set while a sign-in runs. loginUser returns at once while it is true, so a second click or
    // Enter cannot start a second sign-in.
    bool isLoading = false;
    bool obscurePassword = true;

    // The clock time the backdrop cycle counts from. The timer takes elapsed time modulo the cycle
    // from here.
    fw::Clock::Duration backgroundStart{};
    // Starts at t = 0, which is also the first value paintEvent draws before any tick arrives.
    GamingBackgroundPainter background{0.0};
    std::array<Particle, kParticles> particles = makeParticles();
};

// Builds the widgets first, because the timer's callback and every paint read the State that
// build() fills.
LoginScreen::LoginScreen() : state_(std::make_unique<State>()) {
    setObjectName("loginScreen");
    // The backdrop covers every pixel (its gradient is opaque): nothing behind the page
    // needs drawing when a speck moves.
    setAttribute(Qt::WA_OpaquePaintEvent);
    build();
    State& s = *state_;
    // One timer moves the glow and the specks together, at a rate their slow motion needs
    // rather than at every frame: a speck drifts 2.5 px a second and the glow's strength
    // changes by at most 1/100 between ticks, so ten pictures a second show it smoothly
    // and the page sleeps most of the time while it waits for a sign-in.
    s.backgroundStart = fw::Clock::instance().now();
    fw::Timer* ticks = fw::Clock::instance().periodic(kBackgroundTick, this, [this](fw::Timer&) {
        // The modulo wraps the cycle. For example, 25 s after start gives 5 s, so t = 5 / 20 =
        // 0.25.
        const auto elapsed = (fw::Clock::instance().now() - state_->backgroundStart) % kBackgroundCycle;
        moveBackground(GamingBackgroundPainter(static_cast<double>(elapsed.count()) / static_cast<double>(kBackgroundCycle.count())));
    });
    // A page that has left the stack only needs its last picture while it slides away.
    QObject::connect(this, &fw::Page::closed, ticks, &fw::Timer::cancel);
}

LoginScreen::~LoginScreen() = default;

void openLoginAlone(fw::Navigator& navigator) {
    // The predicate accepts no page, so no existing page stops the removal and the new login page
    // is left as the only one.
    navigator.removeUntil(new LoginScreen, [](fw::Page*) { return false; });
}

void LoginScreen::build() {
    State& s = *state_;

    s.scroll = new QScrollArea(this);
    s.scroll->setFrameShape(QFrame::NoFrame);
    s.scroll->setWidgetResizable(true);
    s.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport fills no background, so the page's own backdrop shows behind the scrolling
    // card.
    s.scroll->viewport()->setAutoFillBackground(false);
    auto* stage = new Stage;
    auto* stageLayout = new QVBoxLayout(stage);
    // Room for the card's glow above, and for the footer below.
    stageLayout->setContentsMargins(0, 40, 0, 56);
    // The stretches above and below the card centre it vertically when the page is taller than its
    // content, and collapse when it is not.
    stageLayout->addStretch(1);

    s.card = new Card;
    s.card->setObjectName("loginCard");
    stage->card = s.card;
    auto* column = new QVBoxLayout(s.card);
    // The top gets 6 px more padding than the other sides, giving room above the logo.
    column->setContentsMargins(kCardPadding, kCardPadding + 6, kCardPadding, kCardPadding);
    column->setSpacing(0);

    auto* logo = new LogoBadge;
    column->addWidget(logo, 0, Qt::AlignHCenter);
    // The logo's glow has a radius of 60, so it spreads well beyond the 120 px badge.
    s.card->addGlow({logo, 60, Theme::withOpacity(fw::colors::pink, 0.5), 20, 2, {}});
    column->addSpacing(20);
    column->addWidget(new TitleText(QStringLiteral("ZORVANTA")));
    column->addSpacing(10);
    auto* heading = plainLabel(QStringLiteral("LOGIN"));
    heading->setFont(paint::font(16, QFont::DemiBold, 3));
    heading->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 179);"));
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    column->addSpacing(30);

    s.emailField = new QLineEdit;
    s.emailField->setObjectName("emailField");
    s.emailField->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    s.emailBox = gamingInputDecoration(s.emailField, fw::colors::cyan, QStringLiteral("Enter your email"), QStringLiteral("email"),
                                       QStringLiteral("EMAIL"));
    s.emailError = errorLabel("emailError");
    column->addWidget(s.emailBox);
    column->addSpacing(4);
    column->addWidget(s.emailError);
    column->addSpacing(16);

    s.passwordField = new QLineEdit;
    s.passwordField->setObjectName("passwordField");
    // Set here as well as in refreshPasswordField, which runs at the end of build() and keeps the
    // mode in line with obscurePassword.
    s.passwordField->setEchoMode(QLineEdit::Password);
    s.passwordToggle = new QToolButton;
    s.passwordToggle->setObjectName("passwordToggle");
    s.passwordToggle->setCursor(Qt::PointingHandCursor);
    s.passwordToggle->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    s.passwordToggle->setIconSize(QSize(22, 22));
    // The eye button flips obscurePassword and refreshes the field's echo mode and the icon.
    QObject::connect(s.passwordToggle, &QToolButton::clicked, this, [this] { togglePasswordHidden(); });
    s.passwordBox = gamingInputDecoration(s.passwordField, fw::colors::pink, QStringLiteral("Enter your password"), QStringLiteral("lock"),
                                          QStringLiteral("PASSWORD"), s.passwordToggle);
    s.passwordError = errorLabel("passwordError");
    column->addWidget(s.passwordBox);
    column->addSpacing(4);
    column->addWidget(s.passwordError);
    column->addSpacing(26);

    // The button and the indicator share one slot, so the card keeps its height.
    auto* action = new QWidget;
    // Fixed at the button's 55 px height, so swapping in the 36 px progress indicator does not
    // change the card's height.
    action->setFixedHeight(55);
    auto* actionLayout = tightLayout<QHBoxLayout>(-1, action);
    s.loginButton = new GradientButton(QStringLiteral("LOGIN"));
    s.loginButton->setObjectName("loginButton");
    QObject::connect(s.loginButton, &QAbstractButton::clicked, this, [this] { loginUser(); });
    // Enter in either field presses LOGIN (which does nothing while a sign-in runs).
    for (QLineEdit* field : {s.emailField, s.passwordField})
        QObject::connect(field, &QLineEdit::returnPressed, s.loginButton, &QAbstractButton::click);
    s.progress = new ProgressIndicator(
        {.diameter = 36, .stroke = 4, .colour = fw::colors::pink, .motion = progress::pulse, .margin = 1, .translucent = false});
    s.progress->setObjectName("loginProgress");
    // Hidden at first. setBusy shows it in place of the button, and hides it again when the
    // sign-in ends.
    s.progress->hide();
    actionLayout->addWidget(s.loginButton);
    actionLayout->addWidget(s.progress, 0, Qt::AlignCenter);
    column->addWidget(action);
    // This glow sits 5 px below the button and follows it through Card's key, so hiding the button
    // during sign-in removes the glow too.
    s.card->addGlow({s.loginButton, 15, Theme::withOpacity(fw::colors::pink, 0.5), 10, 0, QPointF(0, 5)});
    column->addSpacing(15);

    s.registerLink = new GradientTextButton(QStringLiteral("NEW PLAYER? REGISTER NOW"), fw::colors::cyan, kLightPurple);
    s.registerLink->setObjectName("registerLink");
    QObject::connect(s.registerLink, &QAbstractButton::clicked, this, [this] {
        // The page may not belong to a navigator yet, so a click only pushes the registration page
        // when there is one.
        if (fw::Navigator* nav = navigator()) nav->push(new RegisterScreen);
    });
    column->addWidget(s.registerLink, 0, Qt::AlignHCenter);

    stageLayout->addWidget(s.card, 0, Qt::AlignHCenter);
    stageLayout->addStretch(1);
    s.scroll->setWidget(stage);
    stage->setAutoFillBackground(false);  // setWidget turns it on; the page paints the backdrop

    // The year is read once when the page is built.
    s.footer = plainLabel(QStringLiteral("© %1 ZORVANTA").arg(QDate::currentDate().year()), this);
    s.footer->setObjectName("footer");
    s.footer->setFont(paint::font(12, QFont::Normal, 1.5));
    s.footer->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 128);"));
    // Clicks on the footer go through to the scroll area beneath it.
    s.footer->setAttribute(Qt::WA_TransparentForMouseEvents);
    s.footer->adjustSize();

    // obscurePassword starts true, so the field starts hidden with the open-eye icon.
    refreshPasswordField();
}

QWidget* LoginScreen::gamingInputDecoration(QLineEdit* field, const QColor& accent, const QString& hint, const QString& icon,
                                            const QString& label, QWidget* suffix) {
    auto* box =
        new FieldFrame(field, FieldLook{fw::colors::black45, Theme::withOpacity(accent, 0.5), accent, kLightRed, kStrongRed, 1.5, 2.0});
    auto* layout = new QVBoxLayout(box);
    // Asymmetric padding sets the caption and the input row inside the rounded outline.
    layout->setContentsMargins(16, 9, 10, 7);
    layout->setSpacing(2);

    auto* caption = plainLabel(label);
    caption->setFont(paint::font(12, QFont::Bold, 1.5));
    caption->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 179);"));
    layout->addWidget(caption);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(fw::Icons::label(icon, 22, accent));
    // The edit's own frame is removed; the FieldFrame draws the only outline.
    field->setFrame(false);
    field->setPlaceholderText(hint);
    field->setFont(paint::font(15));
    field->setMinimumHeight(30);
    QPalette palette = field->palette();
    // A transparent base lets the frame's dark fill show through the edit.
    palette.setColor(QPalette::Base, fw::colors::transparent);
    palette.setColor(QPalette::Text, fw::colors::white);
    palette.setColor(QPalette::PlaceholderText, fw::colors::white30);
    // Selected text is tinted with the field's accent at half opacity.
    palette.setColor(QPalette::Highlight, Theme::withOpacity(accent, 0.5));
    field->setPalette(palette);
    row->addWidget(field, 1);
    // Only the password field passes a suffix, its show/hide toggle.
    if (suffix) row->addWidget(suffix);
    layout->addLayout(row);
    return box;
}

void LoginScreen::moveBackground(const GamingBackgroundPainter& next) {
    State& s = *state_;
    // An unchanged t would redraw the same picture, so nothing is marked.
    if (!next.shouldRepaint(s.background)) return;
    // Most ticks only drift the specks a fraction of a pixel: only their old and new
    // places are drawn again, and the glow's area only when its strength takes a new step.
    // Repainting the whole window at 60 Hz kept a core busy while the page waited.
    const QSizeF size = this->size();
    QRegion dirty;
    // The glow's area is redrawn only when its opacity moves to a new 1/256 step. At 0.005 t per
    // tick, most ticks leave that step unchanged.
    if (next.glowStep() != s.background.glowStep()) dirty += GamingBackgroundPainter::glowBounds(size);
    // On a zero-height page speckAt would take fmod by zero and yield NaN, so the specks are
    // skipped.
    if (size.height() > 0)
        for (const Particle& particle : s.particles) {
            // The 1 px margin covers antialiased edges. The union of the old and new places clears
            // the speck's trail and draws it in its new place.
            const QRect was = speckAt(particle, s.background.t(), size).toAlignedRect().adjusted(-1, -1, 1, 1);
            const QRect now = speckAt(particle, next.t(), size).toAlignedRect().adjusted(-1, -1, 1, 1);
            dirty += was.united(now);
        }
    // The new value is stored before update(), so the paint that follows draws the specks and glow
    // at t from next.
    s.background = next;
    update(dirty);
}

void LoginScreen::paintEvent(QPaintEvent* event) {
    State& s = *state_;
    QPainter p(this);
    const QSizeF size = this->size();
    paint::eachRect(p, event->region(), [&](const QRect& area) {
        s.background.paint(p, size);
        // The backdrop is still drawn on a zero-height page; only the specks, which would divide
        // by zero, are skipped.
        if (size.height() <= 0) return;
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (const Particle& particle : s.particles) {
            const QRectF speck = speckAt(particle, s.background.t(), size);
            // Specks outside the rectangle being painted, plus a 1 px margin, are skipped, so a
            // small dirty area draws only the specks that touch it.
            if (!speck.intersects(area.adjusted(-1, -1, 1, 1))) continue;
            // The alpha runs from 0.1 for opacity 0 to 0.5 for opacity 1.
            p.setBrush(Theme::withOpacity(particleColour(particle.colour), paint::safeOpacity(0.1 + 0.4 * particle.opacity)));
            p.drawRoundedRect(speck, 2, 2);
        }
        p.restore();
    });
}

void LoginScreen::resizeEvent(QResizeEvent* event) {
    fw::Page::resizeEvent(event);
    State& s = *state_;
    // The scroll area covers the whole page, and the footer is positioned on top of it.
    s.scroll->setGeometry(rect());
    // The width is recomputed on every resize, so the card narrows with the page below 445 px.
    s.card->setFixedWidth(std::min(kCardMaxWidth, static_cast<int>(0.9 * width())));
    s.footer->adjustSize();
    // Centred horizontally 20 px above the bottom edge. raise() keeps it above the scroll area.
    s.footer->move((width() - s.footer->width()) / 2, height() - 20 - s.footer->height());
    s.footer->raise();
}

bool LoginScreen::validate() {
    State& s = *state_;
    static const QRegularExpression emailPattern(QStringLiteral("^[^@]+@[^@]+\\.[^@]+"));
    const QString email = s.emailField->text();
    const QString password = s.passwordField->text();

    QString emailMessage;
    if (email.isEmpty())
        emailMessage = QStringLiteral("Please enter your email.");
    else if (!emailPattern.match(email).hasMatch())
        emailMessage = QStringLiteral("Please enter a valid email.");
    QString passwordMessage;
    // The password length is counted in UTF-16 units of the untrimmed text.
    if (password.isEmpty())
        passwordMessage = QStringLiteral("Please enter your password.");
    else if (password.size() < 6)
        passwordMessage = QStringLiteral("Password must be at least 6 characters.");

    // Both fields are checked and marked together, so every problem shows at once rather than one
    // per attempt.
    showError(s.emailError, s.emailBox, emailMessage);
    showError(s.passwordError, s.passwordBox, passwordMessage);
    return emailMessage.isEmpty() && passwordMessage.isEmpty();
}

void LoginScreen::setBusy(bool busy) {
    State& s = *state_;
    s.isLoading = busy;
    // The button and the indicator share one slot; exactly one of them is visible at a time.
    s.loginButton->setVisible(!busy);
    s.progress->setVisible(busy);
}

void LoginScreen::togglePasswordHidden() {
    state_->obscurePassword = !state_->obscurePassword;
    refreshPasswordField();
}

void LoginScreen::refreshPasswordField() {
    State& s = *state_;
    // The echo mode follows obscurePassword: hidden text when it is true, plain text when false.
    s.passwordField->setEchoMode(s.obscurePassword ? QLineEdit::Password : QLineEdit::Normal);
    // An open eye offers to show the hidden text; a struck-out one to hide it again.
    const QString icon = s.obscurePassword ? QStringLiteral("visibility") : QStringLiteral("visibility_off");
    s.passwordToggle->setIcon(fw::Icons::icon(icon, 22, fw::colors::white70));
    s.passwordToggle->setProperty("iconName", icon);
}

void LoginScreen::_showGameStyleError(const QString& message) {
    // A floating dark-red bar with 10 px margins and a warning icon, shown for 3 seconds.
    fw::MessageBar::Options bar = bars::floating(message, kDarkRed, QMargins(10, 10, 10, 10));
    bar.icon = QStringLiteral("warning");
    bar.iconColor = fw::colors::amber;
    bar.gap = 10;
    bar.duration = 3s;
    bars::show(this, bar);
}

QCoro::Task<> LoginScreen::loginUser() {
    // Returns before setBusy, so an attempt that fails validation leaves the button in place with
    // the field errors shown.
    if (state_->isLoading || !validate()) co_return;
    setBusy(true);
    State& s = *state_;
    // Surrounding whitespace is removed from both values before they are sent.
    const std::string email = s.emailField->text().trimmed().toStdString();
    const std::string password = s.passwordField->text().trimmed().toStdString();

    QString failure;
    try {
        std::optional<clients::User> user;
        try {
            user = co_await guard(s.auth.signInWithEmailAndPassword(email, password));
            // A sign-in that yields an empty uid is treated as "user-not-found" and shows
            // kUserNotFound.
            if (user->uid.empty()) throw cloud::Error("user-not-found", "The sign-in gave no user.");
        } catch (const cloud::Error& e) {
            // Only auth errors are mapped here. Errors from the database calls below reach the
            // outer catch and show kUnexpected.
            failure = authFailure(e);
        }
        if (failure.isEmpty()) {
            // A user whose email appears in the "admin" collection goes to the dashboard and skips
            // the player record.
            const clients::Query admins = s.database.collection("admin").whereEqualTo("email", clients::Value(email));
            const clients::QuerySnapshot listed = co_await guard(admins.get());
            if (!listed.docs.empty()) {
                // The dashboard works under this signed-in account.
                navigator()->replace(links::adminDashboard());
            } else {
                const clients::DocumentReference record = s.database.collection("users").doc(user->uid);
                const cloud::DocumentSnapshot snapshot = co_await guard(record.get());
                // Signed in, but with no player record under their uid, the user sees the same
                // message as an unknown email.
                if (!snapshot.exists) {
                    failure = kUserNotFound;
                } else {
                    // The parsed model is discarded. A throw from it reaches the outer catch and
                    // shows kUnexpected.
                    UserModel::fromJson(snapshot.data, snapshot.id());  // only to refuse a malformed record
                    // Rounds the player's last program left open are booked before any page shows money.
                    co_await guard(rounds::settleLeftOver(user->uid));
                    navigator()->replace(new HomeScreen);
                }
            }
        }
    } catch (const std::exception&) {
        // Catches any other failure, including database errors and a malformed record.
        failure = kUnexpected;
    }
    if (isClosed()) co_return;  // replaced: the page is leaving and shows nothing more
    // A successful sign-in leaves failure empty, so no bar is shown.
    if (!failure.isEmpty()) _showGameStyleError(failure);
    // Restores the LOGIN button after a failure, so the user can try again.
    setBusy(false);
}

}  // namespace app

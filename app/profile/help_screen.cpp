/*
 * Builds the help page and keeps it in step with three flags. The constructor stacks a loading
 * view over the content: a support header, plus three tabs of expandable FAQs, game rules with
 * tips, and support cards. It then calls refresh and starts the role check. _checkUserRole reads
 * the signed-in user's document to set _isAdmin, and _sendEmail opens a mailto link. Both change
 * _isLoading or sending_ and call refresh, the one place those flags reach the widgets. refresh
 * uses pointers set by the builders, so it must not run before them.
 */
#include "profile/help_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <exception>
#include <map>
#include <vector>

#include "app_client.h"
#include "colors.h"
#include "database_client.h"
#include "icons.h"
#include "media_clients.h"
#include "profile/tab_parts.h"
#include "theme.h"
#include "widgets/page_controls.h"
#include "widgets/paint_helpers.h"
#include "widgets/plain_label.h"
#include "widgets/tight_layout.h"

namespace app {

using profile::css;
using profile::label;

namespace {

// Each part is decoded as UTF-8 and the parts are joined with newlines; an empty part gives a
// blank line in the answer.
QString lines(std::initializer_list<const char*> parts) {
    QStringList out;
    for (const char* p : parts) out << QString::fromUtf8(p);
    return out.join('\n');
}

// Built once on first call. Keys must match the titles passed to _buildGameRuleCard exactly, case
// included; any other title gets no tips.
const std::map<QString, std::vector<QString>>& tips() {
    static const std::map<QString, std::vector<QString>> table{
        {"AVIATOR",
         {"Set a target multiplier before playing", "Consider cashing out early to secure profits",
          "Use the auto cash-out feature for consistent returns", "Try the dual bet strategy for better odds"}},
        {"SPIN GAME",
         {"Spread your bets across multiple segments", "Look for patterns but remember each spin is random",
          "Set a win/loss limit before you start playing", "Try different bet amounts to find your optimal strategy"}},
        {"WINGO GAME",
         {"Study previous patterns before placing large bets", "Try combining different betting options",
          "Start with simpler predictions until you understand the game", "Use the statistics page to make more informed decisions"}},
        {"COLOR PREDICTION",
         {"Track color sequences to identify potential patterns", "Consider betting on violet occasionally for higher returns",
          "Use smaller bets until you're comfortable with the game flow", "Don't chase losses - stick to your betting strategy"}},
    };
    return table;
}

// Like label, but long text wraps inside the layout's width instead of widening it.
QLabel* wrapped(const QString& text, int pixelSize, const QColor& colour, int weight = QFont::Normal) {
    QLabel* l = label(text, pixelSize, colour, weight);
    l->setWordWrap(true);
    return l;
}

// A scrolling tab page over the backdrop.
QScrollArea* scrolling(QWidget* inner, const QString& objectName) {
    // Transparent with no border, so the page's backdrop shows through the tab.
    QScrollArea* scroll = profile::scrollArea(objectName, "QScrollArea { background: transparent; border: none; }");
    inner->setAttribute(Qt::WA_TranslucentBackground);
    scroll->setWidget(inner);
    inner->setAutoFillBackground(false);  // setWidget switches it on, which would hide the backdrop
    return scroll;
}

// A framed box with a header row that opens and closes the part below it.
QFrame* expandable(const QString& objectName, const QString& title, const QString& iconName, const QColor& colour, QWidget* details) {
    auto* frame = new QFrame;
    frame->setObjectName(objectName);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                             .arg(objectName, css(fw::Theme::withOpacity(colour, 0.08)), css(fw::Theme::withOpacity(colour, 0.45))));
    auto* column = tightLayout<QVBoxLayout>(0, frame);

    auto* header = new QPushButton;
    header->setObjectName(objectName + "Header");
    header->setCheckable(true);
    header->setCursor(Qt::PointingHandCursor);
    header->setStyleSheet("QPushButton { background: transparent; border: none; text-align: left; }");
    header->setMinimumHeight(56);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(14);
    QLabel* glyph = profile::icon(iconName, 24, colour);
    // The icon and labels let clicks through, so a click anywhere on the row toggles the button.
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(glyph);
    QLabel* name = wrapped(title, 15, fw::colors::white, QFont::Bold);
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(name, 1);
    QLabel* chevron = profile::icon("expand_more", 24, fw::colors::white70);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron);
    column->addWidget(header);

    details->setObjectName(objectName + "Details");
    details->setVisible(false);
    column->addWidget(details);
    // details is the context object, so the connection goes away if details is destroyed.
    QObject::connect(header, &QPushButton::toggled, details, [details, chevron](bool open) {
        details->setVisible(open);
        fw::Icons::apply(chevron, open ? "expand_less" : "expand_more", 24, fw::colors::white70);
    });
    return frame;
}

// Hover lightens the colour by 15%. The disabled look is grey with dimmed text, which is how the
// email buttons appear while sending_ is set.
QPushButton* filledButton(const QString& text, const QString& iconName, const QColor& colour, const QString& objectName) {
    auto* b = new QPushButton(fw::Icons::icon(iconName, 20, fw::colors::white), text);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(paint::font(14, QFont::Bold));
    b->setMinimumHeight(44);
    b->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 12px; padding: 0 18px; }"
                                    "QPushButton:hover { background: %2; } QPushButton:disabled { background: %3; color: %4; }")
                         .arg(css(colour), css(colour.lighter(115)), css(fw::colors::grey700), css(fw::colors::white60)));
    return b;
}

// A rounded frame tinted with 10% of the colour and edged at 50%. It is selected by object name so
// nested frames keep their own style.
QFrame* box(const QString& objectName, const QColor& colour) {
    auto* frame = new QFrame;
    frame->setObjectName(objectName);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 16px; }")
                             .arg(objectName, css(fw::Theme::withOpacity(colour, 0.10)), css(fw::Theme::withOpacity(colour, 0.5))));
    return frame;
}

// Lower-cases the title, splits on spaces and capitalises each word onto the prefix: ("topic",
// "Account Issues") gives "topicAccountIssues", and ("rule", "COLOR PREDICTION") gives
// "ruleColorPrediction".
QString objectNameFor(const QString& prefix, const QString& title) {
    QString name = prefix;
    for (const QString& word : title.toLower().split(' ', Qt::SkipEmptyParts)) name += word.left(1).toUpper() + word.mid(1);
    return name;
}

}  // namespace

// Each part is percent-encoded as UTF-8. '@' stays readable in the address. In subject and body
// every reserved character is escaped, so a space becomes %20 and a newline %0A. The result is
// pure ASCII, which makes fromLatin1 exact.
QString HelpPage::mailtoLink(const QString& address, const QString& subject, const QString& body) {
    const QByteArray to = address.toUtf8().toPercentEncoding("@");
    const QByteArray s = subject.toUtf8().toPercentEncoding();
    const QByteArray b = body.toUtf8().toPercentEncoding();
    return QString::fromLatin1("mailto:" + to + "?subject=" + s + "&body=" + b);
}

// The signed-in user is read once here; a later sign-in or sign-out is not seen by this page.
HelpPage::HelpPage(QWidget* parent) : QWidget(parent), _signedInUser(clients::Auth::instance().currentUser()) {
    setObjectName("helpPage");
    // paintEvent draws the backdrop over the whole rect(), so Qt doesn't need to clear the widget
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);

    body_ = new QStackedWidget;
    body_->setObjectName("helpBody");
    // The loading view is added first; refresh picks between it and content_ by widget, not by
    // index.
    loadingView_ = _buildLoadingView();
    body_->addWidget(loadingView_);

    content_ = new QWidget;
    QVBoxLayout* column = profile::contentColumn(content_, "helpContent", QMargins(24, 8, 24, 12), 16);
    column->addWidget(_buildSupportHeader());
    column->addWidget(_buildTabSection(), 1);
    body_->addWidget(content_);

    profile::layOutTab(this, profile::titleBar("GAMER SUPPORT", nullptr), body_);

    // The first refresh must come after the builders, since it touches adminSection_ and both
    // email buttons.
    refresh();
    // The returned task isn't awaited. The check runs on its own, up to its first co_await.
    _checkUserRole();
}

HelpPage::~HelpPage() = default;

void HelpPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    profile::paintBackdrop(p, rect());
}

// ---- the role ----

QCoro::Task<> HelpPage::_checkUserRole() {
    // Shows the loading view at once. With no signed-in user, nothing is read and the content
    // comes straight back.
    _isLoading = true;
    refresh();
    if (_signedInUser) {
        try {
            const clients::DocumentReference ref = clients::Database::instance().collection("users").doc(_signedInUser->uid);
            const cloud::DocumentSnapshot doc = co_await tabGuard(this, ref.get());
            if (doc.exists) {
                const cloud::Value* role = doc.field("userRole");
                // Admin only when userRole exists, is text and equals "admin". A missing document
                // leaves _isAdmin as it was.
                _isAdmin = role && role->isText() && role->asText() == "admin";
                refresh();
            }
        } catch (const std::exception& e) {
            // On a failed read the error is shown, but the code below still runs, so the page
            // never stays on the loading view.
            _showCustomSnackBar(QString("Error checking user role: ") + QString::fromUtf8(e.what()), true);
        }
    }
    // Reached on every path that got past the co_await, so both success and failure end with the
    // content shown.
    _isLoading = false;
    refresh();
}

// ---- the support mail ----

QCoro::Task<> HelpPage::_sendEmail() {
    // Drops a second click while a launch is pending. The buttons are also disabled by refresh,
    // but this covers a call that arrives before that.
    if (sending_) co_return;
    // The user id is put into the mail body so support can tell who wrote; without a user the body
    // says "Not logged in".
    const QString who = _signedInUser ? QString::fromStdString(_signedInUser->uid) : QString("Not logged in");
    const QString text = "User ID: " + who + "\n\nPlease describe your issue:";
    const QString link = mailtoLink(QString::fromStdString(clients::App::info().supportEmail), "Game Support Request", text);
    sending_ = true;
    refresh();
    try {
        const bool opened = co_await tabGuard(this, clients::launchUrl(link.toStdString()));
        // Launching can report false without throwing, for example when no mail app is set up;
        // that case gets its own message.
        if (!opened) _showCustomSnackBar("Could not launch email client. Make sure you have an email app installed.", true);
    } catch (const std::exception& e) {
        _showCustomSnackBar(QString("Error launching email: ") + QString::fromUtf8(e.what()), true);
    }
    sending_ = false;
    refresh();
}

void HelpPage::_showCustomSnackBar(const QString& message, bool isError) { profile::showCustomSnackBar(this, message, isError); }

// Only maps flags onto widgets and has no side effects, so it can be called after any flag change.
void HelpPage::refresh() {
    body_->setCurrentWidget(_isLoading ? loadingView_ : content_);
    adminSection_->setVisible(_isAdmin);
    emailButton_->setEnabled(!sending_);
    emailSupportButton_->setEnabled(!sending_);
}

// ---- building ----

QWidget* HelpPage::_buildLoadingView() { return profile::loadingView("helpLoading"); }

QWidget* HelpPage::_buildSupportHeader() {
    QFrame* header = box("supportHeader", fw::colors::pinkAccent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(18, 16, 18, 16);
    row->setSpacing(16);
    auto* round = plainLabel();
    round->setFixedSize(56, 56);
    fw::Icons::apply(round, "headset_mic", 30, fw::colors::white);
    round->setFixedSize(56, 56);
    round->setAlignment(Qt::AlignCenter);
    // A 28-pixel radius is half of 56, which makes the label a circle with a diagonal gradient.
    round->setStyleSheet(
        QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); border-radius: 28px; color: white;")
            .arg(css(fw::colors::pinkAccent), css(fw::colors::purpleAccent)));
    row->addWidget(round);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(label("NEED HELP, GAMER?", 20, fw::colors::white, QFont::Bold));
    texts->addWidget(wrapped("We've got your back. Let's solve this together!", 14, fw::colors::white70));
    row->addLayout(texts, 1);
    QPushButton* email = filledButton("EMAIL", "mail", fw::colors::pinkAccent, "emailButton");
    // The returned task is discarded; the click only starts the send.
    connect(email, &QPushButton::clicked, this, [this] { _sendEmail(); });
    emailButton_ = email;
    row->addWidget(email);
    return header;
}

QWidget* HelpPage::_buildTabSection() {
    // Pages are added below in the same order as these labels, so a tab's position matches its
    // page.
    _tabController = profile::tabBar("helpTabs", {"FAQs", "GAME RULES", "SUPPORT"});
    auto* pages = new QStackedWidget;
    pages->setObjectName("helpTabView");
    pages->addWidget(_buildFAQsTab());
    pages->addWidget(_buildGameRulesTab());
    pages->addWidget(_buildSupportTab());
    return profile::tabSection(_tabController, pages, 10, 1);
}

QWidget* HelpPage::_buildFAQsTab() {
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 4, 8, 12);
    column->setSpacing(10);
    struct Faq {
        const char* question;
        const char* icon;
        QString answer;
    };
    // Answers go through lines so each step or bullet is on its own row in the wrapped label.
    const Faq faqs[] = {
        {"How do I deposit money?", "account_balance_wallet",
         lines({"1. Go to your wallet page", "2. Enter the amount you wish to deposit", "3. Select your preferred payment method",
                "4. Complete the transaction", "5. Your wallet will be updated once the payment is confirmed"})},
        {"How do I withdraw my winnings?", "attach_money",
         lines({"1. Go to your wallet page", "2. Click on \"Withdraw\"", "3. Enter the amount you wish to withdraw",
                "4. Provide or confirm your UPI ID", "5. Submit your withdrawal request", "6. Processing typically takes 24-48 hours"})},
        {"What games are available?", "casino",
         lines({"Our platform currently offers several exciting games:", "", "• Aviator: Bet on an ascending curve before it flies away",
                "• Spin Game: Spin the wheel for massive multipliers", "• Wingo Game: Predict numbers and patterns for big wins",
                "• Color Prediction: Guess the next color and win big", "",
                "We regularly add new games to our platform. Stay tuned for updates!"})},
        {"Is my account secure?", "security",
         lines({"Yes, we take security very seriously. Your account is protected by:", "", "• Salted argon2id password hashes",
                "• Sign-in lockout after repeated failed attempts", "• Secure password storage", "• Transaction encryption", "",
                "We recommend using a strong, unique password and enabling two-factor authentication if available."})},
        {"What are the minimum and maximum bet amounts?", "money",
         lines({"Minimum bet: ₹10", "Maximum bet: ₹10,000", "",
                "These limits may vary depending on the specific game and your account status."})},
    };
    for (const Faq& f : faqs) column->addWidget(_buildFaqItem(QString::fromUtf8(f.question), f.answer, f.icon));
    column->addStretch(1);
    return scrolling(inner, "faqsTab");
}

QWidget* HelpPage::_buildFaqItem(const QString& question, const QString& answer, const QString& iconName) {
    auto* details = new QWidget;
    auto* column = new QVBoxLayout(details);
    column->setContentsMargins(54, 0, 16, 16);
    QLabel* text = wrapped(answer, 14, fw::colors::white70);
    text->setObjectName("faqAnswer");
    column->addWidget(text);
    // The pre-increment numbers FAQ boxes from 1 on this page object, giving faq1, faq2 and so on,
    // each unique.
    return expandable("faq" + QString::number(++faqCount_), question, iconName, fw::colors::pinkAccent, details);
}

QWidget* HelpPage::_buildGameRulesTab() {
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 4, 8, 12);
    column->setSpacing(10);
    column->addWidget(_buildGameRuleCard(
        "AVIATOR",
        "Place your bet and watch the multiplier increase. Cash out before the plane flies away to secure your winnings. "
        "The longer you wait, the higher the potential reward, but don't wait too long or you'll lose your bet!",
        "Win up to 100x your bet or more!", fw::colors::redAccent, "flight_takeoff"));
    column->addWidget(
        _buildGameRuleCard("SPIN GAME",
                           "Place your bet on different segments of the wheel. Watch as the wheel spins and lands on a random segment. "
                           "Win according to the multiplier shown on the segment where the wheel stops.",
                           "Win up to 50x your bet with lucky spins!", fw::colors::greenAccent, "rotate_right"));
    column->addWidget(_buildGameRuleCard(
        "WINGO GAME",
        "Predict the outcome of the drawn numbers and patterns. Place bets on colors, number ranges, odd/even, and more. "
        "Multiple betting options with varying odds offer different excitement levels.",
        "Win up to 90x your bet with perfect predictions!", fw::colors::amberAccent, "view_carousel"));
    column->addWidget(
        _buildGameRuleCard("COLOR PREDICTION",
                           "Predict which color will appear next. Choose from red, green, or violet and place your bet. "
                           "Simple gameplay with quick rounds and instant results. Perfect for beginners and experienced players alike.",
                           "Win up to 2x your bet with standard colors, 4.5x with violet!", fw::colors::purpleAccent, "palette"));

    // A static box: unlike the rule cards, it has no header and doesn't fold.
    QFrame* fair = box("fairPlay", fw::colors::amberAccent);
    auto* fairColumn = new QVBoxLayout(fair);
    fairColumn->setContentsMargins(18, 18, 18, 18);
    fairColumn->setSpacing(10);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(profile::icon("verified", 28, fw::colors::amberAccent));
    titleRow->addWidget(label("FAIR PLAY GUARANTEE", 17, fw::colors::white, QFont::Bold), 1);
    fairColumn->addLayout(titleRow);
    fairColumn->addWidget(
        wrapped("Our games use a certified random number generator to ensure fair results. Each game has specific rules and odds, viewable "
                "before play.",
                14, fw::colors::white70));
    // Black on amber; the stylesheet sets the colour again so the box rule can't override it.
    QLabel* banner = label("100% FAIR GAMING", 14, fw::colors::black, QFont::Bold);
    banner->setAlignment(Qt::AlignCenter);
    banner->setStyleSheet(
        QStringLiteral("color: black; background: %1; border: none; border-radius: 10px; padding: 8px;").arg(css(fw::colors::amberAccent)));
    fairColumn->addWidget(banner);
    column->addWidget(fair);
    column->addStretch(1);
    return scrolling(inner, "gameRulesTab");
}

QWidget* HelpPage::_buildGameRuleCard(const QString& title, const QString& rule, const QString& promise, const QColor& colour,
                                      const QString& iconName) {
    auto* details = new QWidget;
    auto* column = new QVBoxLayout(details);
    column->setContentsMargins(16, 0, 16, 16);
    column->setSpacing(12);
    column->addWidget(wrapped(rule, 14, fw::colors::white70));

    auto* promiseBox = new QFrame;
    promiseBox->setObjectName("promise");
    promiseBox->setStyleSheet(
        QStringLiteral("QFrame#promise { background: %1; border-radius: 10px; }").arg(css(fw::Theme::withOpacity(colour, 0.18))));
    auto* promiseRow = new QHBoxLayout(promiseBox);
    promiseRow->setContentsMargins(12, 10, 12, 10);
    promiseRow->addWidget(profile::icon("emoji_events", 22, colour));
    promiseRow->addWidget(wrapped(promise, 14, fw::colors::white, QFont::Bold), 1);
    column->addWidget(promiseBox);
    column->addWidget(_buildGameTipsSection(title, colour));
    // The title does two jobs: it keys the tips lookup and it makes the object name.
    return expandable(objectNameFor("rule", title), title, iconName, colour, details);
}

QWidget* HelpPage::_buildGameTipsSection(const QString& title, const QColor& colour) {
    auto* section = new QWidget;
    auto* column = tightLayout<QVBoxLayout>(8, section);
    auto* heading = new QHBoxLayout;
    heading->addWidget(profile::icon("lightbulb", 20, colour));
    heading->addWidget(label("PRO TIPS", 14, colour, QFont::Bold), 1);
    column->addLayout(heading);
    // An exact lookup by title; no match leaves only the "PRO TIPS" heading.
    const auto found = tips().find(title);
    if (found != tips().end())
        for (const QString& tip : found->second) column->addWidget(_buildTipItem(tip, colour));
    return section;
}

QWidget* HelpPage::_buildTipItem(const QString& tip, const QColor& colour) {
    auto* item = new QWidget;
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(4, 0, 0, 0);
    row->setSpacing(10);
    auto* dot = plainLabel();
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(css(colour)));
    // The dot stays at the top so it lines up with the first line of a tip that wraps.
    row->addWidget(dot, 0, Qt::AlignTop | Qt::AlignHCenter);
    QLabel* text = wrapped(tip, 14, fw::colors::white70);
    text->setObjectName("tip");
    row->addWidget(text, 1);
    return item;
}

QWidget* HelpPage::_buildSupportTab() {
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 4, 8, 12);
    column->setSpacing(12);

    QFrame* support = box("support247", fw::colors::pinkAccent);
    auto* supportColumn = new QVBoxLayout(support);
    supportColumn->setContentsMargins(18, 18, 18, 18);
    supportColumn->setSpacing(12);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(profile::icon("support_agent", 30, fw::colors::pinkAccent));
    titleRow->addWidget(label("24/7 SUPPORT", 18, fw::colors::white, QFont::Bold), 1);
    supportColumn->addLayout(titleRow);
    supportColumn->addWidget(
        wrapped("Our support team is available around the clock to assist you with any issues or questions you may have.", 14,
                fw::colors::white70));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    // Kept so refresh can disable it during a send, just like the header's email button.
    emailSupportButton_ = _buildSupportButton("EMAIL SUPPORT", "mail", fw::colors::pinkAccent, [this] { _sendEmail(); });
    emailSupportButton_->setObjectName("emailSupportButton");
    QWidget* chat = _buildSupportButton("LIVE CHAT", "chat_bubble", fw::colors::purpleAccent,
                                        [this] { _showCustomSnackBar("Live chat feature coming soon!"); });
    chat->setObjectName("liveChatButton");
    buttons->addWidget(emailSupportButton_, 1);
    buttons->addWidget(chat, 1);
    supportColumn->addLayout(buttons);
    column->addWidget(support);

    column->addSpacing(4);
    column->addWidget(label("COMMON SUPPORT TOPICS", 16, fw::colors::white, QFont::Bold));
    column->addWidget(_buildSupportTopicCard("Account Issues", "Problems with login, registration, profile updates, or account security",
                                             "account_circle", fw::colors::blue));
    column->addWidget(_buildSupportTopicCard("Deposit Problems", "Issues with adding funds, payment methods, or transaction failures",
                                             "payment", fw::colors::green));
    column->addWidget(_buildSupportTopicCard("Withdrawal Concerns", "Questions about withdrawal delays, limits, or rejected withdrawals",
                                             "money", fw::colors::amber));
    column->addWidget(_buildSupportTopicCard(
        "Game Related Questions", "Assistance with game rules, technical issues, or gameplay questions", "casino", fw::colors::red));
    // Built for every user and kept so refresh can show it only when _isAdmin is true.
    adminSection_ = _buildAdminSupportSection();
    column->addWidget(adminSection_);
    column->addStretch(1);
    return scrolling(inner, "supportTab");
}

// The button is made with an empty object name, so callers name it. The action is moved into the
// slot, which owns it from then on.
QWidget* HelpPage::_buildSupportButton(const QString& text, const QString& iconName, const QColor& colour, std::function<void()> action) {
    QPushButton* b = filledButton(text, iconName, colour, QString());
    connect(b, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    return b;
}

QWidget* HelpPage::_buildSupportTopicCard(const QString& title, const QString& description, const QString& iconName, const QColor& colour) {
    QFrame* card = box(objectNameFor("topic", title), colour);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    row->addWidget(profile::icon(iconName, 28, colour));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(title, 15, fw::colors::white, QFont::Bold));
    texts->addWidget(wrapped(description, 13, fw::colors::white60));
    row->addLayout(texts, 1);
    row->addWidget(profile::icon("arrow_forward_ios", 16, fw::colors::white54));
    return card;
}

QWidget* HelpPage::_buildAdminSupportSection() {
    QFrame* section = box("adminTools", fw::colors::teal);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(10);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(profile::icon("admin_panel_settings", 28, fw::colors::tealAccent));
    titleRow->addWidget(label("ADMIN TOOLS", 17, fw::colors::white, QFont::Bold), 1);
    column->addLayout(titleRow);
    column->addWidget(wrapped("You have admin privileges to help manage user support requests.", 14, fw::colors::white70));
    QWidget* tickets = _buildAdminActionButton("View Support Tickets", "confirmation_number",
                                               [this] { _showCustomSnackBar("Opening support ticket dashboard"); });
    tickets->setObjectName("viewTicketsButton");
    QWidget* users =
        _buildAdminActionButton("User Management", "manage_accounts", [this] { _showCustomSnackBar("Opening user management"); });
    users->setObjectName("userManagementButton");
    column->addWidget(tickets);
    column->addWidget(users);
    return section;
}

// Icon, label and arrow let mouse events through, so the whole button area takes the click and the
// hover style.
QWidget* HelpPage::_buildAdminActionButton(const QString& text, const QString& iconName, std::function<void()> action) {
    auto* b = new QPushButton;
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(48);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 10px; }"
                                    "QPushButton:hover { background: %2; }")
                         .arg(css(fw::Theme::withOpacity(fw::colors::teal, 0.25)), css(fw::Theme::withOpacity(fw::colors::teal, 0.4))));
    auto* row = new QHBoxLayout(b);
    row->setContentsMargins(14, 6, 14, 6);
    row->setSpacing(12);
    for (QLabel* part : {profile::icon(iconName, 22, fw::colors::tealAccent), label(text, 14, fw::colors::white, QFont::Medium)}) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(part);
    }
    row->addStretch(1);
    QLabel* arrow = profile::icon("arrow_forward", 20, fw::colors::white70);
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(arrow);
    connect(b, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    return b;
}

}  // namespace app

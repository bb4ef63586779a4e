/*
 * The deposit page shows a QR code for paying the configured UPI payee, takes an amount from the
 * field or from a quick chip, and writes that amount as the depositRequest field of the player's
 * users document. The constructor builds the sections once, top to bottom. Each builder keeps the
 * widgets that later methods use: the amount field, the chips and the submit button. The first
 * refresh then syncs the chip highlight and the busy state. A press on the submit button checks
 * the text with readDecimal and starts _submitDepositRequest. That sets _isLoading, so further
 * presses are ignored until the request ends, and it reports the outcome in a message bar.
 */
#include "money/deposit/deposit_page.h"

#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include "app_client.h"
#include "auth_client.h"
#include "colors.h"
#include "database_client.h"
#include "icons.h"
#include "money/deposit/upi_qr_code.h"
#include "navigator.h"
#include "theme.h"
#include "widgets/busy_button.h"
#include "widgets/info_box.h"
#include "widgets/message_bars.h"
#include "widgets/page_controls.h"
#include "widgets/page_scaffold.h"
#include "widgets/paint_helpers.h"
#include "widgets/painted_once.h"
#include "widgets/text_label.h"
#include "widgets/transparent_scroll_area.h"
#include "widgets/tight_layout.h"

namespace app {
namespace {

using cloud::Map;
using cloud::Value;

const QColor kPage(0x12, 0x12, 0x12);
const QColor kSurface(0x1E, 0x1E, 0x1E);
const QColor kRaised(0x2A, 0x2A, 0x2A);
constexpr int kColumnWidth = 600;

// The page's own refusals; their text form carries the "Exception: " prefix.
class RequestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A plain decimal number, optionally signed and with an exponent. Anything else (a
// thousands separator, "nan", "inf", hex) is not a number; neither is a value beyond
// the range of a double.
std::optional<double> readDecimal(const QString& text) {
    // The pattern needs at least one digit before or after the point, so "", ".", "1e", "1,000"
    // and "nan" fail here before any conversion. A leading sign is allowed: "+.5e2" matches.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!decimal.match(text).hasMatch()) return std::nullopt;
    std::string s = text.toStdString();
    // The pattern has matched, so s is not empty and front() is defined here.
    if (s.front() == '+') s.erase(0, 1);  // from_chars takes no plus sign
    double value = 0.0;
    // from_chars in its default general format reads both fixed and exponent forms. A value beyond
    // the range of a double returns result_out_of_range, so "1e999" is refused. "+.5e2", with its
    // plus removed, reads as 50.
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The end check refuses any text that the conversion stops short of, so only a fully read
    // string becomes a number.
    if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// The request itself, apart from the page: once started it runs to its end even when the
// page closes meanwhile, so a request the player sent is not lost half-way.
QCoro::Task<> sendDepositRequest(std::string uid, double amount) {
    // The document is read first so that a missing user fails with the page's own RequestError
    // text and not with the update's error. The update itself carries only depositRequest, so any
    // earlier value of that field is replaced by this amount.
    const auto ref = clients::Database::instance().collection("users").doc(uid);
    const cloud::DocumentSnapshot doc = co_await ref.get();
    if (!doc.exists) throw RequestError("User data not found.");
    Map request;
    request.set("depositRequest", Value(amount));
    co_await ref.update(std::move(request));
}

// The QR picture of the configured payee, 180 x 180, scaled to cover and cropped to the square.
class QrPicture final : public QWidget {
public:
    // The picture is made once per page, from the payee in the app info, at upiQrImage's default
    // side. If the payee cannot be encoded the pixmap is null; paintEvent then draws nothing and
    // the white square stays blank.
    QrPicture() : picture(QPixmap::fromImage(upiQrImage(QString::fromStdString(clients::App::info().upiPayee)))) {
        setObjectName("qrImage");
        setFixedSize(180, 180);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (picture.isNull()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // KeepAspectRatioByExpanding grows the picture until it covers both sides. The 600 x 600
        // code in this 180 x 180 widget comes to exactly 180 x 180 at offset 0. A non-square
        // picture would overflow one side, be centred on it, and have the overflow cut by the clip
        // rect.
        const QSizeF scaled = QSizeF(picture.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(), scaled.height());
        p.setClipRect(rect());
        p.drawPixmap(target, picture, QRectF(picture.rect()));
    }

private:
    const QPixmap picture;
};

// The rule is scoped with the #name selector so that it styles only this frame and not the labels
// inside it. The default border is transparent, so every box keeps the same 1 px border geometry
// whether or not a colour is given. For example, roundedBox("qrCard", ...) gives "QFrame#qrCard {
// ... }".
QFrame* roundedBox(const QString& name, const QColor& fill, int radius, const QColor& border = fw::colors::transparent) {
    auto* box = new QFrame;
    box->setObjectName(name);
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                           .arg(name, css(fill), css(border))
                           .arg(radius));
    return box;
}

}  // namespace

QRCodeScreen::QRCodeScreen() {
    setObjectName("qrCodeScreen");
    setAttribute(Qt::WA_OpaquePaintEvent);

    // The title bar stays fixed above. Everything else scrolls in a column capped at kColumnWidth,
    // and stretch 1 gives that column all the remaining height.
    auto* layout = tightLayout<QVBoxLayout>(0, this);
    layout->addWidget(buildTitleBar());

    auto* columnWidget = new QWidget;
    auto* column = tightLayout<QVBoxLayout>(0, columnWidget);
    // The builders must run before refresh, because refresh walks chips_ and calls submitButton_,
    // both of which only the builders set.
    column->addWidget(_buildHeader());
    column->addSpacing(24);
    column->addWidget(_buildQRCodeCard());
    column->addSpacing(24);
    column->addWidget(_buildAmountInputSection());
    column->addSpacing(20);
    column->addWidget(_buildQuickAmountSelector());
    column->addSpacing(28);
    column->addWidget(_buildSubmitButton());
    column->addSpacing(24);
    column->addWidget(_buildDepositInfo());
    column->addStretch(1);
    layout->addWidget(scrollingColumn(columnWidget, kColumnWidth, QMargins(20, 8, 20, 24)), 1);

    refresh();
}

QRCodeScreen::~QRCodeScreen() = default;

void QRCodeScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kPage);
}

// ---- input ----

void QRCodeScreen::onQuickAmountTapped(const QString& label) {
    // _selectedAmount keeps the chip's full label, rupee sign included, because refresh compares
    // it with each chip's text. The field gets the label without its first character: "₹500"
    // becomes "500".
    _selectedAmount = label;
    // Filling the field from a chip is not typing: textEdited stays quiet.
    _amountController->setText(label.mid(1));
    refresh();
}

// While a request is in flight a press returns at once, so one tap sends at most one request.
void QRCodeScreen::onSubmitPressed() {
    if (_isLoading) return;
    // Trimming makes a field of spaces alone count as empty.
    const QString text = _amountController->text().trimmed();
    if (text.isEmpty()) {
        _showCustomSnackBar("Amount field cannot be empty", true);
        return;
    }
    const std::optional<double> amount = readDecimal(text);
    // readDecimal refuses text that is not a number. The other tests refuse zero and negatives,
    // and !(x > 0) would also catch NaN. For example, "-5" parses but is refused, and so is "0.0";
    // "250" passes.
    if (!amount || !std::isfinite(*amount) || !(*amount > 0)) {
        _showCustomSnackBar("Please enter a valid amount", true);
        return;
    }
    // The task is started and not awaited. It runs up to its first suspension at once, so
    // _isLoading is already set when this returns.
    _submitDepositRequest(*amount);
}

QCoro::Task<> QRCodeScreen::_submitDepositRequest(double amount) {
    // Loading is set and shown before anything is awaited, so the button turns busy immediately.
    _isLoading = true;
    refresh();
    try {
        const auto user = clients::Auth::instance().currentUser();
        // This is thrown as a RequestError so that it gets the same "Exception: " form as the
        // missing-document refusal.
        if (!user) throw RequestError("User not logged in.");
        co_await guard(sendDepositRequest(user->uid, amount));
        _showCustomSnackBar("Deposit request submitted successfully! 🎮", false);
        // On success both the chip selection and the field are cleared. clear() is not a user
        // edit, so textEdited does not fire; _selectedAmount is cleared directly, and the refresh
        // below removes the highlight.
        _selectedAmount.clear();
        _amountController->clear();
    } catch (const RequestError& e) {
        // Only the page's own refusals get "Exception: " inserted, for example "Failed to submit
        // deposit request: Exception: User not logged in.". Errors from the store show their text
        // alone.
        _showCustomSnackBar(QString("Failed to submit deposit request: Exception: ") + QString::fromUtf8(e.what()), true);
    } catch (const std::exception& e) {
        _showCustomSnackBar(QString("Failed to submit deposit request: ") + QString::fromUtf8(e.what()), true);
    }
    // This is reached after success and after either caught failure, so the busy state always
    // clears once the request has ended.
    _isLoading = false;
    refresh();
}

void QRCodeScreen::_showCustomSnackBar(const QString& message, bool isError) { bars::show(this, bars::result(message, isError)); }

void QRCodeScreen::refresh() {
    // The checked state follows _selectedAmount. The shadow is created only when a chip becomes
    // selected and removed when it stops, so repeated refreshes never stack effects. Setting a
    // null effect makes the widget delete its old one.
    for (QPushButton* chip : chips_) {
        const bool selected = chip->text() == _selectedAmount;
        chip->setChecked(selected);
        if (selected && !chip->graphicsEffect()) {
            auto* shadow = new QGraphicsDropShadowEffect;
            shadow->setColor(fw::Theme::withOpacity(fw::colors::pinkAccent, 0.5));
            shadow->setBlurRadius(16);
            shadow->setOffset(0, 4);
            chip->setGraphicsEffect(shadow);
        } else if (!selected && chip->graphicsEffect()) {
            chip->setGraphicsEffect(nullptr);
        }
    }
    submitButton_->setBusy(_isLoading);
}

// ---- the view ----

QWidget* QRCodeScreen::buildTitleBar() {
    auto* title = textLabel("Add Funds", 20, QFont::Bold, fw::colors::white);
    title->setObjectName("titleBarTitle");
    // The title bar carries a round back button that leaves this page.
    return titleBar(new QWidget, title, roundBackButton(this));
}

QWidget* QRCodeScreen::_buildHeader() {
    auto* header = new QWidget;
    auto* column = tightLayout<QVBoxLayout>(8, header);
    // A 30 px radius on a 60 x 60 box makes the badge a circle.
    auto* badge = roundedBox("walletBadge", fw::Theme::withOpacity(fw::colors::pinkAccent, 0.15), 30);
    badge->setFixedSize(60, 60);
    auto* badgeLayout = tightLayout<QVBoxLayout>(-1, badge);
    badgeLayout->addWidget(fw::Icons::label("account_balance_wallet", 30, fw::colors::pinkAccent), 0, Qt::AlignCenter);
    column->addWidget(badge, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    auto* title = textLabel("Add Funds to Your Gaming Wallet", 22, QFont::Bold, fw::colors::white);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    auto* line = textLabel("Scan the QR code with any UPI app to deposit", 14, QFont::Normal, fw::colors::white60);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    column->addWidget(line);
    return header;
}

QWidget* QRCodeScreen::_buildQRCodeCard() {
    auto* card = roundedBox("qrCard", kSurface, 20, fw::colors::white10);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 24, 20, 20);
    column->setSpacing(16);

    // The code sits on white with a 12 px margin, so the dark card never touches the symbol's
    // edge.
    auto* square = roundedBox("qrSquare", fw::colors::white, 16);
    auto* squareLayout = new QVBoxLayout(square);
    squareLayout->setContentsMargins(12, 12, 12, 12);
    squareLayout->addWidget(new QrPicture);
    column->addWidget(square, 0, Qt::AlignHCenter);

    auto* secure = roundedBox("secureBadge", fw::Theme::withOpacity(fw::colors::greenAccent, 0.15), 14);
    auto* secureRow = new QHBoxLayout(secure);
    secureRow->setContentsMargins(12, 6, 14, 6);
    secureRow->setSpacing(6);
    secureRow->addWidget(fw::Icons::label("verified", 18, fw::colors::greenAccent));
    secureRow->addWidget(textLabel("Secure Payment", 13, QFont::DemiBold, fw::colors::greenAccent));
    column->addWidget(secure, 0, Qt::AlignHCenter);
    return card;
}

QWidget* QRCodeScreen::_buildAmountInputSection() {
    auto* section = new QWidget;
    QVBoxLayout* column = captionedColumn(section, "ENTER AMOUNT", 10, 1.2);

    auto* box = roundedBox("amountBox", kRaised, 14, fw::colors::white12);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(6);
    row->addWidget(textLabel("₹", 20, QFont::Bold, fw::colors::white));
    _amountController = new QLineEdit;
    _amountController->setObjectName("amountField");
    _amountController->setPlaceholderText("Enter amount");
    // The input hint only guides on-screen keyboards. No validator is set, so any text can be
    // typed, and readDecimal decides on submit.
    _amountController->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _amountController->setFont(paint::font(18, QFont::DemiBold));
    _amountController->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: white; padding: 14px 0; }"));
    // Only the player's own edits drop the chip's highlight.
    connect(_amountController, &QLineEdit::textEdited, this, [this] {
        if (_selectedAmount.isEmpty()) return;
        _selectedAmount.clear();
        refresh();
    });
    row->addWidget(_amountController, 1);
    column->addWidget(box);
    return section;
}

QWidget* QRCodeScreen::_buildQuickAmountSelector() {
    auto* section = new QWidget;
    QVBoxLayout* column = captionedColumn(section, "QUICK SELECT", 10, 1.2);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    for (const QString& label : _quickAmounts) {
        auto* chip = new StillPushButton(label);
        // The name is built from the label without its rupee sign, for example "quickAmount500".
        chip->setObjectName("quickAmount" + label.mid(1));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFixedHeight(44);
        chip->setFont(paint::font(15, QFont::DemiBold));
        // A checkable chip toggles itself on click. When the player taps the chip that is already
        // selected, it turns off, but the click handler selects it again and refresh checks it
        // back. So tapping a chip never deselects it.
        chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 12px; }"
                                           "QPushButton:checked { background: %4; color: white; border: 1px solid %4; }")
                                .arg(css(kSurface), css(fw::colors::white70), css(fw::colors::white12), css(fw::colors::pinkAccent)));
        // The label is captured by value, so each chip's handler keeps its own amount after the
        // loop variable has gone.
        connect(chip, &QPushButton::clicked, this, [this, label] { onQuickAmountTapped(label); });
        row->addWidget(chip, 1);
        chips_.append(chip);
    }
    column->addLayout(row);
    return section;
}

QWidget* QRCodeScreen::_buildSubmitButton() {
    submitButton_ = submitButton("submitButton", "ADD FUNDS NOW", fw::colors::pinkAccent, fw::colors::deepPurpleAccent,
                                 fw::Icons::icon("flash_on", 22, fw::colors::white));
    connect(submitButton_, &QPushButton::clicked, this, [this] { onSubmitPressed(); });
    return submitButton_;
}

QWidget* QRCodeScreen::_buildDepositInfo() {
    // The rows are fixed text shown for information.
    return infoBox("depositInfo", "Deposit Information", fw::colors::lightBlueAccent, kSurface,
                   {_buildInfoItem("Processing Time", "Instant to 10 mins"), _buildInfoItem("Min Deposit", "₹100"),
                    _buildInfoItem("Support", "24/7 Live Chat"), _buildInfoItem("Bonus", "5% on first deposit")});
}

// Each row is a plain label and value pair, drawn by the shared infoRow.
QWidget* QRCodeScreen::_buildInfoItem(const QString& label, const QString& value) { return infoRow(label, value); }

}  // namespace app

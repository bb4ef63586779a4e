/*
 * Paints an arc that turns and breathes on every frame tick while it is visible, and puts that arc
 * in a push button in place of the button's label and icon while a request runs. The arc's angle
 * and length are read straight from the framework clock, so no animation state is kept between
 * frames and spinners on screen stay in step. The button keeps its own copies of its label and
 * icon so it can put them back when it stops being busy.
 */
#include "wallet_progress.h"

#include <QPainter>

#include "clock.h"
#include "frame_ticker.h"

namespace app {
namespace {

// One turn every 1.2 s, with the arc breathing between a quarter and three quarters.
constexpr double kTurnMs = 1200.0;
// In the first half of each 1.6 s breath the sweep grows from 90° to 270°, and in the second half
// it shrinks back.
constexpr double kBreathMs = 1600.0;

}  // namespace

WalletSpinner::WalletSpinner(int diameter, double strokeWidth, const QColor& color, QWidget* parent)
    : QWidget(parent), diameter_(diameter), strokeWidth_(strokeWidth), color_(color), ticker_(new fw::FrameTicker(this)) {
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(ticker_, &fw::FrameTicker::tick, this, [this] { update(); });
}

void WalletSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ticker_->start();
}

void WalletSpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    ticker_->stop();
}

void WalletSpinner::paintEvent(QPaintEvent*) {
    const double ms = static_cast<double>(fw::Clock::instance().now().count());
    const double turn = ms / kTurnMs * 360.0;
    const double phase = ms / kBreathMs;
    const double within = phase - static_cast<double>(static_cast<long long>(phase));
    // This is a triangle wave. At 400 ms, within is 0.25, giving 90 + 180 × 0.5 = 180°. At 800 ms,
    // within is 0.5, the second branch gives (1 − 0.5) × 2 = 1, and the sweep peaks at 270°.
    const double sweep = 90.0 + 180.0 * (within < 0.5 ? within * 2.0 : (1.0 - within) * 2.0);

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color_, strokeWidth_);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Half the stroke keeps the round caps inside the widget, and the extra half pixel leaves room
    // for antialiasing.
    const double inset = strokeWidth_ / 2.0 + 0.5;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Qt's angles run anticlockwise from three o'clock in sixteenths of a degree.
    p.drawArc(box, static_cast<int>(-turn * 16.0), static_cast<int>(-sweep * 16.0));
}

BusyButton::BusyButton(const QString& text, const QIcon& icon, QWidget* parent)
    : QPushButton(icon, text, parent), label_(text), icon_(icon), spinner_(new WalletSpinner(20, 2.0, Qt::white, this)) {
    spinner_->hide();
}

void BusyButton::setBusy(bool busy) {
    // A call with the current state returns at once, so repeated calls do not reset the text, icon
    // or spinner.
    if (busy == busy_) return;
    busy_ = busy;
    setEnabled(!busy);
    setText(busy ? QString() : label_);
    setIcon(busy ? QIcon() : icon_);
    spinner_->setVisible(busy);
    // The spinner is centred here as well as on resize, because the size may have changed while it
    // was hidden.
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

void BusyButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

}  // namespace app

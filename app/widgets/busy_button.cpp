#include "widgets/busy_button.h"

namespace app {

BusyButton::BusyButton(const QString& text, const QIcon& icon, QWidget* parent)
    : QPushButton(icon, text, parent), label_(text), icon_(icon), spinner_(new ProgressIndicator(
          {.diameter = 20, .stroke = 2.0, .colour = Qt::white, .motion = progress::breathe, .clickThrough = true}, this)) {
    spinner_->hide();
}

void BusyButton::setBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    setEnabled(!busy);
    setText(busy ? QString() : label_);
    setIcon(busy ? QIcon() : icon_);
    spinner_->setVisible(busy);
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

void BusyButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

}  // namespace app

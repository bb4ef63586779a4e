/*
 * Builds the button that trades its label for a spinner while busy. The constructor keeps the
 * label and icon so that setBusy can blank them and later put them back, and the spinner is a
 * hidden child centred over the button whenever the busy state flips or the button is resized.
 * submitButton dresses a BusyButton in the money pages' gradient style.
 */
#include "widgets/busy_button.h"

#include "colors.h"
#include "widgets/page_controls.h"
#include "widgets/paint_helpers.h"

namespace app {

BusyButton::BusyButton(const QString& text, const QIcon& icon, QWidget* parent)
    : QPushButton(icon, text, parent),
      label_(text),
      icon_(icon),
      spinner_(new ProgressIndicator(
          {.diameter = 20, .stroke = 2.0, .colour = Qt::white, .motion = progress::breathe, .clickThrough = true}, this)) {
    // Starts hidden because a new button is never busy.
    spinner_->hide();
}

void BusyButton::setBusy(bool busy) {
    // Setting the state it already has does nothing, so the label and icon are restored only on a
    // real change back to idle.
    if (busy == busy_) return;
    busy_ = busy;
    setEnabled(!busy);
    setText(busy ? QString() : label_);
    setIcon(busy ? QIcon() : icon_);
    spinner_->setVisible(busy);
    // Centred here too, since the button may have been resized while the spinner was hidden.
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

void BusyButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

BusyButton* submitButton(const QString& objectName, const QString& text, const QColor& from, const QColor& to, const QIcon& icon) {
    auto* button = new BusyButton(text, icon);
    button->setObjectName(objectName);
    button->setFixedHeight(55);
    // The icon size is set only when there is an icon to show.
    if (!icon.isNull()) button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(paint::font(16, QFont::Bold, 1.5));
    button->setStyleSheet(gradientButtonStyle(from, to, 15, fw::colors::grey800));
    return button;
}

}  // namespace app

#pragma once

// The busy button of the wallet and the deposit page: it shows a small turning arc in
// place of its label while its request runs.

#include <QIcon>
#include <QPushButton>

#include "widgets/progress_indicator.h"

namespace app {

// A push button that, while busy, is disabled and shows a white spinner instead of its
// label and icon.
class BusyButton final : public QPushButton {
public:
    BusyButton(const QString& text, const QIcon& icon = {}, QWidget* parent = nullptr);

    void setBusy(bool busy);
    [[nodiscard]] bool isBusy() const { return busy_; }
    [[nodiscard]] ProgressIndicator* spinner() const { return spinner_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString label_;
    QIcon icon_;
    bool busy_ = false;
    ProgressIndicator* spinner_;
};

// The money pages' wide submit button: 55 high, its label bold and spaced out on a
// horizontal gradient from `from` to `to`, grey while disabled.
BusyButton* submitButton(const QString& objectName, const QString& text, const QColor& from, const QColor& to, const QIcon& icon = {});

}  // namespace app

#pragma once

// Busy indicators of the wallet and the deposit page: a small turning arc, and a button
// that shows one in place of its label while its request runs.

#include <QColor>
#include <QIcon>
#include <QPushButton>
#include <QWidget>

namespace fw {
class FrameTicker;
}

namespace app {

// An indeterminate circular indicator, animated on the framework clock while visible.
class WalletSpinner final : public QWidget {
public:
    explicit WalletSpinner(int diameter, double strokeWidth, const QColor& color, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int diameter_;
    double strokeWidth_;
    QColor color_;
    fw::FrameTicker* ticker_;
};

// A push button that, while busy, is disabled and shows a white spinner instead of its
// label and icon.
class BusyButton final : public QPushButton {
public:
    BusyButton(const QString& text, const QIcon& icon = {}, QWidget* parent = nullptr);

    void setBusy(bool busy);
    [[nodiscard]] bool isBusy() const { return busy_; }
    [[nodiscard]] WalletSpinner* spinner() const { return spinner_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString label_;
    QIcon icon_;
    bool busy_ = false;
    WalletSpinner* spinner_;
};

}  // namespace app

#pragma once

// Pieces the profile and help tabs share: the dark backdrop, the loading view, the
// floating message bar, the transparent title bar and the tab life check.

#include <QCoro/QCoroTask>
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <optional>

#include "page_closed.h"

class QLabel;
class QPainter;
class QPushButton;
class QToolButton;

namespace fw {
class FrameTicker;
}

namespace app::profile {

// The near-black backdrop fading down to deep purple.
void paintBackdrop(QPainter& p, const QRect& area);

QString css(const QColor& c);
// A thin, dark vertical scroll bar for the tabs' scrolling areas.
QString scrollBarStyle();
QLabel* label(const QString& text, int pixelSize, const QColor& colour, int weight = 400, QWidget* parent = nullptr);
QLabel* icon(const QString& name, int size, const QColor& colour);
// A round icon button of the title bar.
QToolButton* iconButton(const QString& icon, const QColor& colour, const QString& objectName, const QString& tip);

// The floating bar of these tabs: 3 s, radius 10, white error or check-circle icon, a
// gap of 10, white text, red accent for a failure and green accent 700 for a success.
void showCustomSnackBar(QWidget* from, const QString& message, bool isError);

// An indeterminate circular indicator, animated on the framework clock while visible.
class Spinner final : public QWidget {
public:
    Spinner(int diameter, double stroke, const QColor& colour, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int diameter_;
    double stroke_;
    QColor colour_;
    fw::FrameTicker* ticker_;
};

// The loading view: one centred pink-accent indicator of stroke 3 (the backdrop is the
// tab's own).
QWidget* loadingView(const QString& objectName);

// A transparent title bar with a centred title; `actions` (may be null) sits on the right.
QWidget* titleBar(const QString& title, QWidget* actions);

// A tab is closed once it is gone or the page holding it has closed.
bool tabClosed(const QPointer<QWidget>& tab);

// Like a page's life guard: throws fw::PageClosed at the co_await when the tab has
// closed by the time `task` ends, whatever the task ended with.
template <class T>
QCoro::Task<T> tabGuard(QPointer<QWidget> tab, QCoro::Task<T> task) {
    if (tabClosed(tab)) throw fw::PageClosed{};
    std::optional<T> result;
    std::exception_ptr failure;
    try {
        result.emplace(co_await task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (tabClosed(tab)) throw fw::PageClosed{};
    if (failure) std::rethrow_exception(failure);
    co_return std::move(*result);
}

QCoro::Task<> tabGuard(QPointer<QWidget> tab, QCoro::Task<> task);

}  // namespace app::profile

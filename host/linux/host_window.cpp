/*
 * A Qt base window that counts live windows and opens hidden. It lets a subclass fill itself in
 * onWindowCreated, keeps one content widget sized to the client area and focused on activation,
 * and tears down through onWindowDestroyed on close, reopen or subclass destruction.
 */
#include "host_window.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace host {
namespace {
int g_liveWindows = 0;
}

HostWindow::HostWindow() { ++g_liveWindows; }

HostWindow::~HostWindow() {
    --g_liveWindows;
    // The subclass part is gone by now; it tears itself down in its own destructor.
}

int HostWindow::liveWindowCount() { return g_liveWindows; }

bool HostWindow::open(const QString& title, QPoint origin, QSize size) {
    // Reopening first ends whatever the previous open hosted.
    teardown();
    setWindowTitle(title);
    move(origin);
    resize(size);
    setAttribute(Qt::WA_DontShowOnScreen, false);
    // Set before onWindowCreated so that a failed start can still be torn down.
    open_ = true;
    return onWindowCreated();
}

void HostWindow::teardown() {
    // This guard makes repeated teardown calls harmless.
    if (!open_) return;
    open_ = false;
    onWindowDestroyed();
    // The widget stays a child of this window; only the reference is dropped, so resize and
    // activation no longer touch it.
    content_ = nullptr;
    hide();
}

void HostWindow::attachContent(QWidget* content) {
    content_ = content;
    content_->setParent(this);
    content_->setGeometry(clientRect());
    content_->show();
    content_->setFocus();
}

bool HostWindow::showNormalState() {
    const bool wasVisible = isVisible();
    showNormal();
    // This is true when the window was already visible before the call.
    return wasVisible;
}

bool HostWindow::event(QEvent* e) {
    // Hands focus back to the content whenever the window becomes active.
    if (e->type() == QEvent::WindowActivate && content_) content_->setFocus(Qt::ActiveWindowFocusReason);
    return QWidget::event(e);
}

void HostWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (content_) content_->setGeometry(clientRect());
}

void HostWindow::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    // Only an accepted close tears down and, when quitWhenClosed_ is set, ends the event loop with
    // exit code 0.
    if (!e->isAccepted()) return;
    teardown();
    if (quitWhenClosed_) QCoreApplication::exit(0);
}

}  // namespace host

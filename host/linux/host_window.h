#pragma once

// The general part of the program's top-level window: created hidden at a given
// place and size, with one child content widget that always fills the client
// area and takes the keyboard focus when the window is activated.

#include <QRect>
#include <QString>
#include <QWidget>

namespace host {

class HostWindow : public QWidget {
public:
    HostWindow();
    ~HostWindow() override;

    // Creates the window (hidden) with the title, origin and client size in logical
    // pixels; the window system applies the screen's scale. False when the window
    // or what it hosts cannot be created.
    bool open(const QString& title, QPoint origin, QSize size);
    void teardown();

    [[nodiscard]] QRect clientRect() const { return rect(); }
    void attachContent(QWidget* content);
    [[nodiscard]] QWidget* content() const { return content_; }
    void setQuitWhenClosed(bool quit) { quitWhenClosed_ = quit; }
    // Shows the window in its normal state; whether it was visible before.
    bool showNormalState();

    static int liveWindowCount();

protected:
    virtual bool onWindowCreated() { return true; }
    virtual void onWindowDestroyed() {}

    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* content_ = nullptr;
    bool quitWhenClosed_ = false;
    bool open_ = false;
};

}  // namespace host

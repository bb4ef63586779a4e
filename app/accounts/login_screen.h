#pragma once

// The sign-in page for players and administrators.

#include <QCoro/QCoroTask>

#include <memory>

#include "page.h"

class QColor;
class QLineEdit;
class QString;

namespace fw {
class Navigator;
}

namespace app {

class GamingBackgroundPainter;

class LoginScreen final : public fw::Page {
public:
    LoginScreen();
    ~LoginScreen() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct State;

    void build();
    // The LOGIN button's action; ends when the sign-in attempt has ended.
    QCoro::Task<> loginUser();
    // Wraps `field` in the page's filled, rounded input look with a label, a leading icon
    // in `accent` and an optional trailing control.
    QWidget* gamingInputDecoration(QLineEdit* field, const QColor& accent, const QString& hint, const QString& icon, const QString& label,
                                   QWidget* suffix = nullptr);
    void _showGameStyleError(const QString& message);
    // Shows each field's message under it; true when both are valid.
    bool validate();
    void setBusy(bool busy);
    void togglePasswordHidden();
    void refreshPasswordField();
    // Takes the background to its next value and asks for what that changes to be drawn.
    void moveBackground(const GamingBackgroundPainter& next);

    std::unique_ptr<State> state_;
};

// After a sign-out: a new login page as the only page, every page of the signed-out
// account closed, so no back request can bring one back and none can write for it.
void openLoginAlone(fw::Navigator& navigator);

}  // namespace app

#pragma once

// The registration page: a new player's account and record.

#include <QCoro/QCoroTask>
#include <QString>
#include <Qt>

#include <functional>
#include <memory>
#include <optional>

#include "page.h"

class QCheckBox;
class QLineEdit;

namespace app {

// The named arguments of one registration field.
struct FormFieldOptions {
    bool isPassword = false;  // with a visibility toggle at its end
    Qt::InputMethodHints keyboardType = Qt::ImhNone;
    std::optional<bool> obscureText;  // none counts as false
    std::function<void()> onToggleVisibility;
};

class RegisterScreen final : public fw::Page {
public:
    RegisterScreen();
    ~RegisterScreen() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct State;
    // The message to show under the field, or an empty text when the input is valid.
    using Validator = std::function<QString(const QString&)>;

    void build();
    // The main button's action.
    QCoro::Task<> registerUser();
    QWidget* _buildFormField(QLineEdit* controller, const QString& label, const QString& icon, Validator validator,
                             FormFieldOptions options = {});
    QCheckBox* _buildCheckbox(std::function<void(bool)> onChanged, const QString& label, bool value);
    void _showErrorSnackbar(const QString& message);
    // Runs every field's check and shows the messages; true when all pass.
    bool validateForm();
    void setLoading(bool loading);
    void refreshObscured();
    void onEntrance(double value);
    // The end of the pause after a success.
    void openHomeIfShown();

    std::unique_ptr<State> state_;
};

}  // namespace app

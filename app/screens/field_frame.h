#pragma once

// The filled, rounded frame around a text field, whose border follows the field's
// focus and its error state. The sign-in and registration pages give it their look.

#include <QColor>
#include <QWidget>

class QLineEdit;

namespace app {

struct FieldLook {
    QColor fill;
    QColor idle, focused, error, focusedError;  // border colours
    double width = 1.5;                         // border width, and while focused:
    double focusedWidth = 2.0;
};

class FieldFrame final : public QWidget {
public:
    FieldFrame(QLineEdit* field, FieldLook look, QWidget* parent = nullptr);
    void setError(bool error);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLineEdit* field_;
    FieldLook look_;
    bool error_ = false;
};

}  // namespace app

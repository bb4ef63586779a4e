#pragma once

// The filled, rounded frame around a text field, whose border follows the field's
// focus and its error state. The sign-in and registration pages give it their look.
// A click anywhere on the frame (its caption, its icon, its padding) focuses the field.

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
    // A click on `caption`, a label outside the frame, focuses the field too.
    void focusOnClick(QWidget* caption);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLineEdit* field_;
    FieldLook look_;
    bool error_ = false;
};

}  // namespace app

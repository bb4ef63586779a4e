/*
 * Builds the framed information boxes of the money pages. infoBox lays out a heading row with an
 * info icon above the caller's rows, which infoRow makes as label and value pairs. captionedColumn
 * turns a given widget into a column headed by a caption, which the caller then fills.
 */
#include "widgets/info_box.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "colors.h"
#include "icons.h"
#include "widgets/text_label.h"
#include "widgets/tight_layout.h"

namespace app {

QFrame* infoBox(const QString& objectName, const QString& heading, const QColor& iconColour, const QColor& surface,
                const std::vector<QWidget*>& rows) {
    auto* box = new QFrame;
    box->setObjectName(objectName);
    // The selector names the box, so the border and background land on this frame alone and not on
    // the QLabels inside it, which are QFrames too.
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 15px; }")
                           .arg(objectName, css(surface), css(fw::colors::white10)));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(12);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(fw::Icons::label("info", 20, iconColour));
    top->addWidget(textLabel(heading, 15, QFont::Bold, fw::colors::white));
    // The stretch keeps the icon and heading together at the left.
    top->addStretch(1);
    column->addLayout(top);
    // Rows go in in the order given, and the layout makes each one a child of the box.
    for (QWidget* row : rows) column->addWidget(row);
    return box;
}

QWidget* infoRow(const QString& label, const QString& value) {
    auto* item = new QWidget;
    auto* row = tightLayout<QHBoxLayout>(-1, item);
    row->addWidget(textLabel(label, 13, QFont::Normal, fw::colors::white54));
    // The stretch pushes the value to the right edge, however wide the box is.
    row->addStretch(1);
    row->addWidget(textLabel(value, 13, QFont::DemiBold, fw::colors::white));
    return item;
}

QVBoxLayout* captionedColumn(QWidget* part, const QString& caption, int spacing, double letterSpacing) {
    auto* column = tightLayout<QVBoxLayout>(-1, part);
    column->setSpacing(spacing);
    // The caption is the first item, so anything the caller adds comes below it, `spacing` apart.
    column->addWidget(textLabel(caption, 12, QFont::Bold, fw::colors::white54, letterSpacing));
    return column;
}

}  // namespace app

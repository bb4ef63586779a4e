/*
 * Builds the placeholder views that pages show while loading. Each is a plain widget that gets a
 * name only when one is given, and it holds the indicator either centred alone or above a caption.
 */
#include "widgets/loading_view.h"

#include <QVBoxLayout>
#include <QWidget>

namespace app {
namespace {

QWidget* named(const QString& objectName) {
    auto* view = new QWidget;
    if (!objectName.isEmpty()) view->setObjectName(objectName);
    return view;
}

}  // namespace

QWidget* loadingView(const QString& objectName, QWidget* indicator) {
    QWidget* view = named(objectName);
    auto* centre = new QVBoxLayout(view);
    centre->addWidget(indicator, 0, Qt::AlignCenter);
    return view;
}

QWidget* loadingView(const QString& objectName, QWidget* indicator, QWidget* caption, int gap) {
    QWidget* view = named(objectName);
    auto* column = new QVBoxLayout(view);
    // Equal stretches above and below keep the indicator and caption together in the vertical
    // middle, with exactly `gap` between them.
    column->addStretch(1);
    column->addWidget(indicator, 0, Qt::AlignHCenter);
    column->addSpacing(gap);
    column->addWidget(caption, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

}  // namespace app

/*
 * Builds the two parts of a page's frame: a 56-high title bar whose title and end widgets share
 * one grid cell, and a transparent scroll area that holds a column capped at a maximum width.
 */
#include "widgets/page_scaffold.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QWidget>

#include "widgets/transparent_scroll_area.h"

namespace app {

QWidget* titleBar(QWidget* bar, QWidget* title, QWidget* left, QWidget* right, const QMargins& margins, Qt::Alignment titleAlignment) {
    bar->setFixedHeight(56);
    auto* grid = new QGridLayout(bar);
    grid->setContentsMargins(margins);
    // All three widgets sit in cell (0, 0) and overlap, and only their alignments keep them apart.
    // The title is therefore placed against the whole bar, whatever width the end widgets have.
    grid->addWidget(title, 0, 0, titleAlignment);
    if (left) grid->addWidget(left, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    if (right) grid->addWidget(right, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    return bar;
}

QScrollArea* scrollingColumn(QWidget* column, int maxWidth, const QMargins& margins) {
    QScrollArea* scroll = transparentScrollArea();
    auto* body = new QWidget;
    auto* centre = new QHBoxLayout(body);
    centre->setContentsMargins(margins);
    column->setMaximumWidth(maxWidth);
    centre->addWidget(column, 1);
    scroll->setWidget(body);
    return scroll;
}

}  // namespace app

/*
 * Builds the shared widgets and style-sheet text that the profile and help tabs are assembled
 * from. Most builders create a widget or layout without a parent and return it, so whoever adds it
 * to a layout takes ownership. A tab is put together by layOutTab, which stacks a titleBar over a
 * body, often a scrollArea holding a contentColumn. tabSection pairs a tabBar with a
 * QStackedWidget so that selecting tab i shows page i. Colours come from fw::colors and `surface`,
 * turned into style-sheet text by css.
 */
#include "profile/tab_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStringList>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

#include "clock.h"
#include "colors.h"

#include "icons.h"
#include "widgets/loading_view.h"
#include "widgets/message_bars.h"
#include "widgets/page_controls.h"
#include "widgets/page_scaffold.h"
#include "widgets/paint_helpers.h"
#include "widgets/painted_once.h"
#include "widgets/plain_label.h"
#include "widgets/progress_indicator.h"
#include "widgets/tight_layout.h"

namespace app::profile {

// The gradient runs from the top edge of `area` to its bottom edge, so painting a smaller
// rectangle gives a complete fade inside it rather than a slice of the tab's fade.
void paintBackdrop(QPainter& p, const QRect& area) {
    QLinearGradient fade(area.topLeft(), area.bottomLeft());
    fade.setColorAt(0.0, QColor(0x0A, 0x0A, 0x0F));
    fade.setColorAt(1.0, fw::colors::deepPurple900);
    p.fillRect(area, fade);
}

// The arrow lines get height 0, so only the 8-pixel track shows, with a rounded handle at least 30
// pixels tall in white30.
QString scrollBarStyle() {
    return QStringLiteral(
               "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }"
               "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 30px; }"
               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
               "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
        .arg(css(fw::colors::white30));
}

// A resizable content widget follows the viewport's width, and the horizontal bar is always off,
// so the content never scrolls sideways. The scroll-bar rules are appended after `areaStyle`, so
// they win over its rules of equal specificity. With no viewport fill, whatever is painted behind
// the area shows through.
QScrollArea* scrollArea(const QString& objectName, const QString& areaStyle) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(areaStyle + scrollBarStyle());
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

// The transparent background and the absence of a border let the label sit directly on the
// backdrop. The colour is set through the style sheet rather than the palette.
QLabel* label(const QString& text, int pixelSize, const QColor& colour, int weight, QWidget* parent) {
    auto* l = plainLabel(text, parent);
    l->setFont(paint::font(pixelSize, weight));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(css(colour)));
    return l;
}

QLabel* icon(const QString& name, int size, const QColor& colour) {
    QLabel* l = fw::Icons::label(name, size, colour);
    l->setStyleSheet(QStringLiteral("background: transparent; border: none; color: %1;").arg(css(colour)));
    return l;
}

QToolButton* iconButton(const QString& iconName, const QColor& colour, const QString& objectName, const QString& tip) {
    return roundIconButton(objectName, iconName, tip,
                           {.colour = colour, .diameter = 40, .hover = fw::colors::white12, .plainWhenDisabled = true});
}

void showCustomSnackBar(QWidget* from, const QString& message, bool isError) { bars::show(from, bars::result(message, isError)); }

// The view is translucent, so the tab's own painted backdrop shows behind the 40-pixel, stroke-3
// indicator.
QWidget* loadingView(const QString& objectName) {
    QWidget* view = app::loadingView(
        objectName,
        new ProgressIndicator({.diameter = 40, .stroke = 3.0, .colour = fw::colors::pinkAccent, .motion = progress::swell, .margin = 1.0}));
    view->setAttribute(Qt::WA_TranslucentBackground);
    return view;
}

// The title is centred in its label, and the margins are 16 on the left and 8 on the right.
QWidget* titleBar(const QString& title, QWidget* actions) {
    auto* bar = new QWidget;
    bar->setAttribute(Qt::WA_TranslucentBackground);
    QLabel* name = label(title, 20, fw::colors::white, QFont::Bold);
    name->setObjectName("titleBarTitle");
    name->setAlignment(Qt::AlignCenter);
    return app::titleBar(bar, name, nullptr, actions, QMargins(16, 0, 8, 0), Qt::Alignment());
}

// The body gets stretch 1 and the title bar 0, so all extra height goes to the body.
void layOutTab(QWidget* tab, QWidget* titleBar, QWidget* body) {
    auto* page = tightLayout<QVBoxLayout>(0, tab);
    page->addWidget(titleBar);
    page->addWidget(body, 1);
}

// Constructing the layout with `content` as its parent installs it on `content`. Translucency lets
// the backdrop show between the parts.
QVBoxLayout* contentColumn(QWidget* content, const QString& objectName, const QMargins& margins, int spacing) {
    content->setObjectName(objectName);
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    return column;
}

// Tabs are added in list order, so tab index i is tabs[i]; tabSection relies on this to match page
// i. Unselected tabs carry a transparent 3-pixel bottom border, so selecting one only recolours
// that border and the tab's height stays the same.
QTabBar* tabBar(const QString& objectName, const QStringList& tabs) {
    auto* bar = new StillTabBar;
    bar->setObjectName(objectName);
    for (const QString& tab : tabs) bar->addTab(tab);
    bar->setExpanding(true);
    bar->setDrawBase(false);
    bar->setFont(paint::font(14, QFont::Bold));
    bar->setStyleSheet(
        QStringLiteral(
            "QTabBar { background: %1; border-radius: 12px; }"
            "QTabBar::tab { background: transparent; color: %2; padding: 12px 0; border: none; border-bottom: 3px solid transparent; }"
            "QTabBar::tab:selected { color: white; border-bottom: 3px solid %3; }")
            .arg(css(surface), css(fw::colors::white60), css(fw::colors::pinkAccent)));
    wheelScrollsPage(bar);
    return bar;
}

// The tab bar's currentChanged signal drives the stack's index, so the pages must be added in the
// same order as the tabs. Because `pages` is the receiver, the connection ends when the stack is
// destroyed.
QWidget* tabSection(QTabBar* bar, QStackedWidget* pages, int spacing, int pagesStretch) {
    auto* section = new QWidget;
    section->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = tightLayout<QVBoxLayout>(-1, section);
    column->setSpacing(spacing);
    column->addWidget(bar);
    QObject::connect(bar, &QTabBar::currentChanged, pages, &QStackedWidget::setCurrentIndex);
    column->addWidget(pages, pagesStretch);
    return section;
}

}  // namespace app::profile

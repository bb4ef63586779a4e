/*
 * Shows a full-window message when the program cannot start. Its title, the given reason, a hint
 * about where the store location is set and a Close button are stacked in the centre on a dark
 * background, with white labels.
 */
#include "startup_error_page.h"
#include "plain_label.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

StartupErrorPage::StartupErrorPage(const QString& reason, QWidget* parent) : QWidget(parent) {
    setObjectName("startupError");
    setStyleSheet("#startupError { background: #121212; } QLabel { color: white; }");
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    auto* title = plainLabel("Zorvanta cannot start");
    title->setStyleSheet("font-size: 24px; font-weight: bold;");
    auto* why = plainLabel(reason);
    why->setObjectName("reason");
    why->setWordWrap(true);
    // Capping the width lets a long reason wrap instead of widening the window.
    why->setMaximumWidth(640);
    // The reason can be selected with the mouse, so it can be copied from the page.
    why->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* hint = plainLabel("Check the store location (ZORVANTA_STORE or zorvanta.ini) and start the program again.");
    hint->setStyleSheet("color: #B0B0B0;");
    hint->setWordWrap(true);
    hint->setMaximumWidth(640);
    auto* quit = new QPushButton("Close");
    quit->setFixedWidth(120);
    // Closes the top-level window that holds this page, not only the page.
    connect(quit, &QPushButton::clicked, this, [this] { window()->close(); });
    for (QWidget* w : std::initializer_list<QWidget*>{title, why, hint}) layout->addWidget(w, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(quit, 0, Qt::AlignHCenter);
}

}  // namespace app

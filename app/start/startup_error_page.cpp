#include "start/startup_error_page.h"
#include "error.h"
#include "widgets/plain_label.h"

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
    // A fixed width: the centring layout would otherwise size a wrapped label for a width
    // other than the one it gets, and cut its last line.
    why->setFixedWidth(640);
    why->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A full server is at the right location: its operator has to make room.
    const bool full = reason.contains(QLatin1String(cloud::kServerFullWords));
    auto* hint = plainLabel(full ? "The store's server is full. Ask its operator to make room, then start the program again."
                                 : "Check the store location (ZORVANTA_STORE or zorvanta.ini) and start the program again.");
    hint->setObjectName("hint");
    hint->setStyleSheet("color: #B0B0B0;");
    hint->setWordWrap(true);
    hint->setFixedWidth(640);
    auto* quit = new QPushButton("Close");
    quit->setObjectName("closeButton");
    quit->setFixedWidth(120);
    quit->setCursor(Qt::PointingHandCursor);
    quit->setStyleSheet(
        "QPushButton#closeButton { color: white; font-size: 14px; font-weight: bold; padding: 10px 0;"
        " border: none; border-radius: 10px; background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #9C27B0, stop:1 #E91E63); }"
        "QPushButton#closeButton:hover { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #AB47BC, stop:1 #EC407A); }"
        "QPushButton#closeButton:pressed { background: #7B1FA2; }");
    connect(quit, &QPushButton::clicked, this, [this] { window()->close(); });
    for (QWidget* w : std::initializer_list<QWidget*>{title, why, hint}) layout->addWidget(w, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(quit, 0, Qt::AlignHCenter);
}

}  // namespace app

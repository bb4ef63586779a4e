// The Zorvanta program: starts the UI engine on the application module in the
// folder "data" beside it, with the plug-ins attached, and runs until the main
// window is closed. Exit code 0 after a normal close, 1 when the window or the
// engine cannot be created.

#include <QApplication>

#include "arguments.h"
#include "engine_host_window.h"
#include "engine_project_builder.h"

int main(int argc, char** argv) {
    // The entry arguments are taken before Qt consumes the options it knows.
    auto arguments = host::collectArguments(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Zorvanta");
    QApplication::setQuitOnLastWindowClosed(false);  // the main window decides

    host::EngineHostWindow window(host::buildEngineProject("data", std::move(arguments)));
    if (!window.open(QStringLiteral("Zorvanta"), QPoint(10, 10), QSize(1280, 720))) return 1;
    window.setQuitWhenClosed(true);
    return QApplication::exec();
}

// The Zorvanta program: starts the UI engine on the application module in the
// folder "data" beside it, with the plug-ins attached, and runs until the main
// window is closed. Exit code 0 after a normal close, 1 when the window or the
// engine cannot be created.

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <memory>
#include <unistd.h>

#include "arguments.h"
#include "engine_host_window.h"
#include "engine_project_builder.h"

namespace {

int g_termPipe[2] = {-1, -1};

void onTerminate(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_termPipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
    // The entry arguments are taken before Qt consumes the options it knows.
    auto arguments = host::collectArguments(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Zorvanta");
    QApplication::setQuitOnLastWindowClosed(false);  // the main window decides

    host::EngineHostWindow window(host::buildEngineProject("data", std::move(arguments)));
    if (!window.open(QStringLiteral("Zorvanta"), QPoint(10, 10), QSize(1280, 720))) return 1;
    window.setQuitWhenClosed(true);
    // SIGTERM ends the program as closing its window does: a round in play is finished first.
    std::unique_ptr<QSocketNotifier> terminate;
    if (::pipe(g_termPipe) == 0) {
        terminate = std::make_unique<QSocketNotifier>(g_termPipe[0], QSocketNotifier::Read);
        QObject::connect(terminate.get(), &QSocketNotifier::activated, &window, [&window] {
            char byte = 0;
            [[maybe_unused]] const ssize_t n = ::read(g_termPipe[0], &byte, 1);
            window.close();
        });
        struct sigaction action {};
        action.sa_handler = onTerminate;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, nullptr);
    }
    return QApplication::exec();
}

// A minimal application module for the start-up benchmark: it puts one widget in
// the view and, as soon as the host has shown its window, reports the time and
// the resident memory and closes the window.

#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

#include "engine.h"
#include "engine_view.h"

namespace {

long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

void reportWhenShown(QWidget* view) {
    QTimer::singleShot(1, view, [view] {
        if (view->window() == view || !view->window()->isVisible()) {
            reportWhenShown(view);
            return;
        }
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("visible %lld rss_kb %ld\n", static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000, residentKilobytes());
        std::fflush(stdout);
        view->window()->close();
    });
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int main() {
    engine::Engine* e = engine::Engine::current();
    e->view()->setContent(new QLabel("Zorvanta"));
    reportWhenShown(e->view());
    return 0;
}

// A stand-in application module for the engine and host tests. Its entry reports
// what it got over the channel "test/report", asks "test/echo" to echo a value,
// calls a channel nobody handles, and puts a widget into the view. With the entry
// argument "quit-after-frame" it closes its window once the window is shown,
// printing the window's geometry first.

#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <string>

#include "engine.h"
#include "engine_view.h"

namespace {

void report(engine::Messenger& m, const std::string& what, cloud::Value value) { m.invoke("test/report", what, value, nullptr, {}); }

void closeWhenShown(QWidget* view) {
    QTimer::singleShot(10, view, [view] {
        QWidget* window = view->window();
        if (window == view || !window->isVisible()) {
            closeWhenShown(view);
            return;
        }
        const QRect g(window->frameGeometry().topLeft(), window->size());  // outer origin, client size
        const qreal scale = window->devicePixelRatio();
        std::printf("shown %dx%d at %d,%d native %dx%d view %dx%d\n", g.width(), g.height(), g.x(), g.y(), qRound(g.width() * scale),
                    qRound(g.height() * scale), view->width(), view->height());
        std::fflush(stdout);
        window->close();
    });
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int main() {
    engine::Engine* e = engine::Engine::current();
    engine::Messenger& m = e->messenger();

    cloud::Array args;
    std::string joined;
    for (const auto& a : e->entryArguments()) {
        args.emplace_back(a);
        joined += (joined.empty() ? "" : "|") + a;
    }
    std::printf("entry: %s\n", joined.c_str());
    std::fflush(stdout);
    report(m, "arguments", cloud::Value(std::move(args)));

    static QObject anchor;
    m.invoke("test/echo", "echo", cloud::Value(cloud::Map{{"n", cloud::Value(42)}, {"x", cloud::Value(0.5)}}), &anchor,
             [&m](engine::Reply r) { report(m, "echoed", r.value); });
    m.invoke("test/nobody", "anything", {}, &anchor,
             [&m](engine::Reply r) { report(m, "unhandled", cloud::Value(r.kind == engine::Reply::Kind::NotImplemented)); });

    e->view()->setContent(new QLabel("test module"));
    for (const auto& a : e->entryArguments())
        if (a == "quit-after-frame") closeWhenShown(e->view());
    return 0;
}

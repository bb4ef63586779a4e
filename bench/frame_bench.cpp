// The cost of one frame of a page at 1280 x 720: the page is rendered into an
// image again and again while virtual time moves its animations on.
//
//   frame_bench [FRAMES]

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench_support.h"
#include "my_app.h"
#include "page.h"
#include "splash_screen.h"
#include "login_screen.h"
#include "virtual_time_scope.h"

namespace {

void measure(const char* name, const std::function<QWidget*()>& make, int frames) {
    fw::VirtualTimeScope time;
    std::unique_ptr<QWidget> page(make());
    page->resize(1280, 720);
    QImage image(1280, 720, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ms;
    for (int i = 0; i < frames; ++i) {
        time.advance(std::chrono::milliseconds(16));
        QElapsedTimer t;
        t.start();
        page->render(&image);
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    const bench::Figures f = bench::summarise(ms);
    std::printf("%-24s one frame at 1280x720   median %6.2f ms   p95 %6.2f ms   (n=%d, target p95 <= 4 ms)\n", name, f.median, f.p95, frames);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    app::prepareFramework(SOURCE_DIR);
    measure("splash", [] { return new app::SplashScreen; }, frames);
    measure("login", [] { return new app::LoginScreen; }, frames);
    return 0;
}

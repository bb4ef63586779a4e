// The bare minimum the start-up benchmark compares the program with: a Qt window
// of the program's size showing one label, and nothing else. With --drawn-first it
// draws that label once off screen before it shows the window, as the program's
// host must (its window appears only on the engine's first frame).

#include <QApplication>
#include <QImage>
#include <QLabel>

#include <cstring>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QLabel label(QStringLiteral("Zorvanta"));
    label.resize(1280, 720);
    if (argc > 1 && std::strcmp(argv[1], "--drawn-first") == 0) {
        QImage frame(label.size(), QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::black);
        label.render(&frame);
    }
    label.show();
    return QApplication::exec();
}

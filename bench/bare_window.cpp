// The bare minimum the start-up benchmark compares the program with: a Qt window
// of the program's size showing one label, and nothing else.

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QLabel label(QStringLiteral("Zorvanta"));
    label.resize(1280, 720);
    label.show();
    return QApplication::exec();
}

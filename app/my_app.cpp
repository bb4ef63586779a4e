/*
 * Builds the root widget, whose navigator starts on the splash page, and readies the framework's
 * assets, fonts, icons and theme.
 */
#include "my_app.h"

#include <QApplication>

#include "assets.h"
#include "dialog_layer.h"
#include "icons.h"
#include "log_lines.h"
#include "message_bar_host.h"
#include "navigator.h"
#include "start/splash_screen.h"
#include "theme.h"

namespace app {

MyApp::MyApp(QWidget* parent) : QWidget(parent), navigator_(new fw::Navigator(this)) {
    setWindowTitle(kTitle);
    new fw::MessageBarHost(this);
    new fw::DialogLayer(this);
    navigator_->push(new SplashScreen, fw::Transition::none());
}

void MyApp::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    navigator_->setGeometry(rect());
}

void prepareFramework(const QString& assetsRoot) {
    fw::printOwnLinesBare();
    // The root is set first because the icon paths below resolve through Assets::path.
    fw::Assets::setRoot(assetsRoot);
    fw::Assets::loadFonts();
    fw::Icons::load(fw::Assets::path("assets/fonts/MaterialIcons-Regular.ttf"),
                    fw::Assets::path("assets/fonts/MaterialIcons-codepoints.txt"));
    // qobject_cast gives null unless the app is a QApplication, so only then is the theme applied.
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) fw::Theme::apply(*application);
}

}  // namespace app

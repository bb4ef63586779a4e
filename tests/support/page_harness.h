#pragma once

// What the page tests and the page benchmarks both stand on: the host's plug-ins
// (plugin_host.h) and a 1280 x 720 window laid out as the app's main window
// (navigator, message bars and dialog layer). Header-only: only programs that link
// the app and the host's plug-ins include it.

#include <QWidget>

#include "dialog_layer.h"
#include "message_bar_host.h"
#include "navigator.h"
#include "plugin_host.h"

namespace harness {

// The window the pages are pushed onto, shown.
class PageWindow : public QWidget {
public:
    PageWindow() {
        resize(1280, 720);
        navigator = new fw::Navigator(this);
        navigator->setGeometry(rect());
        new fw::MessageBarHost(this);
        new fw::DialogLayer(this);
        show();
    }

    fw::Navigator* navigator;
};

}  // namespace harness

#pragma once

#include <QWidget>

namespace app {

// What the window shows when the app cannot start: why, and where to look.
class StartupErrorPage final : public QWidget {
public:
    explicit StartupErrorPage(const QString& reason, QWidget* parent = nullptr);
};

}  // namespace app

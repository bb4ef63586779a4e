#pragma once

// The root of the UI: the navigator with the splash as its first page, and the
// layers every page shares (message bars, dialogs).

#include <QWidget>

namespace fw {
class Navigator;
}

namespace app {

class MyApp final : public QWidget {
public:
    explicit MyApp(QWidget* parent = nullptr);
    [[nodiscard]] fw::Navigator* navigator() const { return navigator_; }

    static constexpr const char* kTitle = "Zorvanta";

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    fw::Navigator* navigator_;
};

// Prepares the framework: assets, fonts, icons and the light theme.
void prepareFramework(const QString& assetsRoot);

}  // namespace app

#pragma once

// The player's round avatar in the home tab's welcome box: the default person icon when
// there is no picture, the picture cropped to the circle when there is one, and a plain
// circle when the stored picture cannot be read.

#include <QPixmap>
#include <QWidget>

#include <optional>
#include <string>

namespace app {

class HomeAvatar final : public QWidget {
public:
    enum class Kind { Default, Picture, Empty };

    // `base64` is the stored profilePhotoBase64: none gives the default avatar.
    explicit HomeAvatar(const std::optional<std::string>& base64, int radius, QWidget* parent = nullptr);

    [[nodiscard]] Kind kind() const { return kind_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_ = Kind::Default;
    QPixmap picture_;
};

}  // namespace app

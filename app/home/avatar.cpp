/*
 * Draws a circular avatar widget of twice the given radius. The constructor decides once, from the
 * optional base64 text, which of three looks to show. paintEvent then paints that look: an icon
 * over a translucent disc, a grey disc, or the decoded picture clipped to the circle.
 */
#include "home/avatar.h"

#include <QPainter>
#include <QPainterPath>

#include "colors.h"
#include "icons.h"
#include "models/user_model.h"
#include "theme.h"

namespace app {

HomeAvatar::HomeAvatar(const std::optional<std::string>& base64, int radius, QWidget* parent) : QWidget(parent) {
    setObjectName("avatar");
    setFixedSize(2 * radius, 2 * radius);
    // No stored text keeps kind_ at Default.
    if (!base64) return;
    // Text that does not decode, or bytes that are no picture, leave the circle empty
    // rather than pretending there is no picture.
    kind_ = Kind::Empty;
    const std::optional<std::string> bytes = UserModel::base64ToBytes(base64);
    // Only a successful decode followed by a successful image load turns Empty into Picture.
    if (bytes && picture_.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<uint>(bytes->size())))
        kind_ = Kind::Picture;
}

void HomeAvatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle = rect();
    p.setPen(Qt::NoPen);
    switch (kind_) {
        case Kind::Default:
            p.setBrush(fw::Theme::withOpacity(fw::colors::white, 0.24));
            p.drawEllipse(circle);
            p.setPen(fw::colors::white);
            p.setFont(fw::Icons::font(30));
            p.drawText(rect(), Qt::AlignCenter, fw::Icons::glyph("person"));
            break;
        case Kind::Empty:
            p.setBrush(fw::colors::grey700);
            p.drawEllipse(circle);
            break;
        case Kind::Picture: {
            QPainterPath clip;
            clip.addEllipse(circle);
            p.setClipPath(clip);
            // Expanding to cover the circle can overshoot one side. For a 200×100 picture in an
            // 80×80 avatar, the scaled size is 160×80 and it is drawn at x = -40, which centres
            // it. The circular clip removes the overflow.
            const QPixmap scaled = picture_.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            p.drawPixmap((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
            break;
        }
    }
}

}  // namespace app

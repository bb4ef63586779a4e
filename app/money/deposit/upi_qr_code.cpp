/*
 * Builds the UPI payment link for the configured payee and draws it with libqrencode as a
 * grayscale square, dark modules on white, centred inside a quiet zone.
 */
#include "money/deposit/upi_qr_code.h"

#include <QUrl>

#include <qrencode.h>

#include <memory>

namespace app {
namespace {

constexpr int kQuietZone = 4;  // modules of white around the symbol

// With this deleter the unique_ptr frees the QRcode through the library's own function on every
// return path.
struct QrFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

}  // namespace

QString upiPaymentLink(const QString& payee) {
    const QByteArray pa = QUrl::toPercentEncoding(payee, "@");
    return QStringLiteral("upi://pay?pa=%1&pn=Zorvanta&cu=INR").arg(QString::fromLatin1(pa));
}

QImage upiQrImage(const QString& payee, int side) {
    const QByteArray text = upiPaymentLink(payee).toUtf8();
    // Version 0 lets the library choose the smallest symbol that fits. The text is encoded in
    // 8-bit mode, and the final 1 keeps it case-sensitive.
    const std::unique_ptr<QRcode, QrFree> code(QRcode_encodeString(text.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1));
    if (!code) return {};
    const int modules = code->width + 2 * kQuietZone;
    // The scale is a whole number of pixels per module. For a symbol 25 modules wide, 33 modules
    // with the quiet zone go into 600 px at 18 px each. The 6 px left over are split 3 a side, so
    // origin is 3 + 4 × 18 = 75.
    const int scale = side / modules;
    // A side smaller than the symbol plus its quiet zone gives a null image rather than modules
    // under one pixel.
    if (scale < 1) return {};
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    const int origin = (side - modules * scale) / 2 + kQuietZone * scale;
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            if (!(code->data[y * code->width + x] & 1)) continue;  // bit 0: a dark module
            for (int dy = 0; dy < scale; ++dy) {
                uchar* line = image.scanLine(origin + y * scale + dy);
                std::fill_n(line + origin + x * scale, scale, uchar(0));
            }
        }
    }
    return image;
}

}  // namespace app

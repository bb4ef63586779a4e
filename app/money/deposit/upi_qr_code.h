#pragma once

// The deposit page's UPI payment code, drawn from the configured payee.

#include <QImage>
#include <QString>

namespace app {

// "upi://pay?pa=PAYEE&pn=Zorvanta&cu=INR"; the payee is percent-encoded (its "@" kept),
// so no text in the settings can add or change a field of the link.
QString upiPaymentLink(const QString& payee);

// The link as a QR code (level M, quiet zone of 4 modules), in whole-pixel modules
// centred on a white square of `side` pixels. A null image when the text cannot be encoded.
QImage upiQrImage(const QString& payee, int side = 600);

}  // namespace app

// The deposit page's payment code: drawn at run time from the configured payee, with the
// same content and look as the reference picture the qrencode command made for the default one.

#include <QImage>

#include "app_test.h"
#include "money/deposit/deposit_page.h"
#include "money/deposit/upi_qr_code.h"

namespace {

// Pixels whose grey differs by more than half the range: a module drawn differently,
// not JPEG ringing at an edge.
int differingPixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 128) ++count;
    return count;
}

TEST(UpiQrCode, TheDefaultPayeeGivesTheReferencePicture) {
    const QImage reference(SOURCE_DIR "/assets/qr_second.jpeg");
    ASSERT_FALSE(reference.isNull());
    const QImage drawn = app::upiQrImage("zorvanta@upi");
    ASSERT_EQ(drawn.size(), reference.size());
    EXPECT_EQ(differingPixels(drawn, reference), 0);
    EXPECT_GT(differingPixels(app::upiQrImage("someone.else@okbank"), reference), 1000);
}

TEST(UpiQrCode, NoPayeeTextAddsAFieldToTheLink) {
    EXPECT_EQ(app::upiPaymentLink("zorvanta@upi"), "upi://pay?pa=zorvanta@upi&pn=Zorvanta&cu=INR");
    EXPECT_EQ(app::upiPaymentLink("a&pa=thief@upi #x"), "upi://pay?pa=a%26pa%3Dthief@upi%20%23x&pn=Zorvanta&cu=INR");
}

class UpiQrPageTest : public AppTest {
protected:
    void SetUp() override {
        ::setenv("ZORVANTA_UPI_PAYEE", "shop.owner@okbank", 1);
        AppTest::SetUp();
        if (IsSkipped()) return;
    }
    void TearDown() override {
        AppTest::TearDown();
        ::unsetenv("ZORVANTA_UPI_PAYEE");
    }
};

TEST_F(UpiQrPageTest, ThePageShowsTheConfiguredPayeesCode) {
    createPlayer();
    show(new app::QRCodeScreen);
    QWidget* picture = find<QWidget>("qrImage");
    ASSERT_NE(picture, nullptr);
    const QImage shown = picture->grab().toImage().scaled(180, 180);
    const QImage expected = QImage(app::upiQrImage("shop.owner@okbank")).scaled(180, 180, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage other = app::upiQrImage("zorvanta@upi").scaled(180, 180, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LT(differingPixels(shown, expected), 50);
    EXPECT_GT(differingPixels(shown, other), 500);
}

}  // namespace

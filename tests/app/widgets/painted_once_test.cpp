// Widgets drawn from pictures: labels from a picture of their look, a fading column from
// one picture of itself. They must look as Qt drew them, over a backdrop that varies
// under them, and follow every change of their look.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTabBar>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "admin/admin_widgets.h"
#include "widgets/paint_helpers.h"
#include "widgets/picture_fade.h"
#include "widgets/plain_label.h"
#include "widgets/text_label.h"

namespace {

// From black through the app's purple to near white, so that a picture blended over it
// meets dark and light pixels alike.
struct Backdrop : QWidget {
    Backdrop() { resize(420, 90); }
    void paintEvent(QPaintEvent*) override {
        QLinearGradient across(0, 0, width(), 0);
        across.setStops({{0, Qt::black}, {0.5, QColor(0x67, 0x3A, 0xB7)}, {1, QColor(0xF0, 0xF0, 0xF0)}});
        QPainter(this).fillRect(rect(), across);
    }
};

// The largest difference of one colour channel between the two pictures.
int largestStep(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

QImage shot(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

// The same look given to a plain QLabel and to the label under test.
struct Look {
    const char* name;
    QString text;
    std::function<void(QLabel*)> style;
};

const Look kLooks[] = {
    {"plain", QStringLiteral("Wallet Balance"), [](QLabel* l) { l->setFont(app::paint::font(16, QFont::Bold)); }},
    {"colour emoji", QStringLiteral("Hot 🔥 🔴 ₹8,500"), [](QLabel* l) { l->setFont(app::paint::font(18)); }},
    {"wrapped and centred", QStringLiteral("Yes, we take security very seriously. Your account is protected by salted password hashes."),
     [](QLabel* l) {
         l->setWordWrap(true);
         l->setAlignment(Qt::AlignCenter);
         l->setFont(app::paint::font(14));
     }},
    {"style sheet colour", QStringLiteral("GAMER PROFILE"),
     [](QLabel* l) {
         l->setFont(app::paint::font(20, QFont::Bold, 2));
         l->setStyleSheet(QStringLiteral("color: rgba(255, 64, 129, 200); background: transparent; border: none;"));
     }},
};

void place(Backdrop& backdrop, QLabel* label, const Look& look) {
    label->setParent(&backdrop);
    label->setText(look.text);
    look.style(label);
    label->setGeometry(10, 10, 400, 70);
}

TEST(PaintedOnce, LabelsLookAsTheyDrewThemselves) {
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.name);
        Backdrop before, after;
        place(before, new QLabel, look);
        place(after, app::plainLabel(), look);
        EXPECT_LE(largestStep(shot(before), shot(after)), 1);  // a rounding step where a glyph's edge lies
    }
}

TEST(PaintedOnce, AChangedLookIsDrawnAgain) {
    Backdrop was, is, fresh;
    QLabel* label = app::textLabel(QStringLiteral("₹0.00"), 16, QFont::Bold, Qt::white);
    label->setParent(&is);
    label->setGeometry(10, 10, 300, 40);
    const QImage first = shot(is);
    // Text, colour (a style sheet), font and size, each in turn, against a label made anew.
    const std::function<void(QLabel*)> changes[] = {
        [](QLabel* l) { l->setText(QStringLiteral("₹1,250.00")); },
        [](QLabel* l) { l->setStyleSheet(QStringLiteral("color: #FFC107; background: transparent;")); },
        [](QLabel* l) { l->setFont(app::paint::font(22, QFont::Bold)); },
        [](QLabel* l) { l->setGeometry(10, 10, 200, 60); },
        [](QLabel* l) { l->setAlignment(Qt::AlignRight | Qt::AlignVCenter); },
    };
    auto* reference = new QLabel(QStringLiteral("₹0.00"), &fresh);
    reference->setFont(label->font());
    reference->setStyleSheet(label->styleSheet());
    reference->setGeometry(label->geometry());
    for (const auto& change : changes) {
        change(label);
        change(reference);
        EXPECT_LE(largestStep(shot(is), shot(fresh)), 1);
    }
    EXPECT_GT(largestStep(first, shot(is)), 1);
}

// The picture is made once: a label painted again draws nothing of its own.
TEST(PaintedOnce, AnUnchangedLabelIsNotDrawnAgain) {
    struct Counted : app::PlainLabel {
        int drawn = 0;
        void paintLook(QPaintEvent* e) override {
            ++drawn;
            app::PlainLabel::paintLook(e);
        }
    };
    Backdrop backdrop;
    auto* label = new Counted;
    place(backdrop, label, kLooks[1]);
    for (int i = 0; i < 3; ++i) (void)shot(backdrop);
    EXPECT_EQ(label->drawn, 1);
    label->setText(QStringLiteral("🔴"));
    (void)shot(backdrop);
    EXPECT_EQ(label->drawn, 2);
}

TEST(PaintedOnce, ElidedAndDashboardTextsFollowTheirWidth) {
    Backdrop backdrop;
    auto* elided = new app::ElidedLabel(QStringLiteral("A very long player name that cannot fit"), &backdrop);
    elided->setGeometry(10, 10, 120, 30);
    auto* text = new app::admin::Text(QStringLiteral("A very long player name that cannot fit"), 14, QFont::Normal,
                                      app::admin::fixed(Qt::white), &backdrop);
    text->setElided(true);
    text->setGeometry(10, 50, 120, 30);
    const QImage narrow = shot(backdrop);
    elided->setGeometry(10, 10, 400, 30);
    text->setGeometry(10, 50, 400, 30);
    Backdrop fresh;
    auto* reference = new QLabel(QStringLiteral("A very long player name that cannot fit"), &fresh);
    reference->setGeometry(10, 10, 400, 30);
    auto* second = new QLabel(QStringLiteral("A very long player name that cannot fit"), &fresh);
    second->setFont(text->font());
    second->setStyleSheet(text->styleSheet());
    second->setGeometry(10, 50, 400, 30);
    EXPECT_LE(largestStep(shot(backdrop), shot(fresh)), 1);
    EXPECT_GT(largestStep(narrow, shot(backdrop)), 1);
}

// The registration's entrance: its column fades in while it slides up.
TEST(PictureFade, LooksAsQtsOpacityEffectAndDrawsTheColumnOnce) {
    struct Column : QWidget {
        int drawn = 0;
        void paintEvent(QPaintEvent*) override {
            ++drawn;
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(0x9C, 0x27, 0xB0, 120));
            p.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 12, 12);
        }
    };
    auto build = [](Backdrop& backdrop) {
        backdrop.resize(420, 260);
        auto* column = new Column;
        column->setParent(&backdrop);
        auto* layout = new QVBoxLayout(column);
        layout->addWidget(new QLabel(QStringLiteral("CREATE YOUR ACCOUNT 🎮")));
        layout->addWidget(new QLineEdit(QStringLiteral("player@example.com")));
        column->setGeometry(20, 40, 380, 160);
        return column;
    };
    Backdrop before, after;
    Column* old = build(before);
    auto* qtFade = new QGraphicsOpacityEffect;
    old->setGraphicsEffect(qtFade);
    Column* column = build(after);
    auto* fade = new app::PictureFade(column);
    for (double opacity : {0.0, 0.35, 0.8, 1.0}) {
        SCOPED_TRACE(opacity);
        qtFade->setOpacity(opacity);
        fade->setOpacity(opacity);
        EXPECT_LE(largestStep(shot(before), shot(after)), 1);
    }
    // Steps that only move the column and change its opacity drew it once between them.
    fade->setOpacity(0.2);
    (void)shot(after);
    const int drawn = column->drawn;
    for (int i = 1; i <= 3; ++i) {
        for (QWidget* w : {static_cast<QWidget*>(old), static_cast<QWidget*>(column)}) w->move(w->x(), w->y() + 5);
        fade->setOpacity(0.2 + 0.1 * i);
        (void)shot(after);
    }
    EXPECT_EQ(column->drawn, drawn);
    // What the player types during the entrance shows at once.
    for (Backdrop* backdrop : {&before, &after}) QTest::keyClicks(backdrop->findChild<QLineEdit*>(), QStringLiteral("x1"));
    qtFade->setOpacity(0.5);
    fade->setOpacity(0.5);
    EXPECT_LE(largestStep(shot(before), shot(after)), 1);
    EXPECT_GT(column->drawn, drawn);
}

}  // namespace

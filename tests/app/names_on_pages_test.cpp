// Names as players type them: markup shown as text, long and wide names cut with "…"
// inside the window, never pushing the balance chip or the figures off it.

#include <QAbstractButton>
#include <QLabel>
#include <QTextDocument>

#include "app_test.h"
#include "home_screen.h"
#include "plain_label.h"

namespace {

class NamesOnPagesTest : public AppTest, public ::testing::WithParamInterface<const char*> {
protected:
    void openTab(const char* tab) {
        click(find<QAbstractButton>(tab));
        settle(100);
    }
    void openShell(const std::string& name) {
        createPlayer("player@example.com", "secret1", name);
        navigator->push(new app::HomeScreen, fw::Transition::none());
        ASSERT_TRUE(settleUntil([&] { auto* t = find<QWidget>("shellTabs"); return t && t->isVisible(); }));
    }
    // Every visible label that shows `name` draws it as typed.
    void expectPlain(const QString& name) {
        int seen = 0;
        for (QLabel* label : window->findChildren<QLabel*>()) {
            if (!label->isVisible() || !label->text().contains(name)) continue;
            ++seen;
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        }
        EXPECT_GT(seen, 0);
    }
    // The label draws what fits its width: the whole text or a cut one ending in "…".
    static void expectFits(app::ElidedLabel* label) {
        const QString shown = label->shownText();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
        if (shown != label->text()) {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        }
    }
    // Every visible widget lies inside the window.
    void expectInsideWindow(const char* where) {
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->width() == 0) continue;
            const QRect box(w->mapTo(window.get(), QPoint(0, 0)), w->size());
            // A scrolled page's content may reach below the window; its width may not.
            EXPECT_LE(box.right(), window->width()) << where << ": " << w->objectName().toStdString() << " "
                                                    << w->metaObject()->className();
        }
    }
};

class MarkupNameTest : public NamesOnPagesTest {};

TEST_P(MarkupNameTest, IsShownAsText) {
    const QString name = QString::fromUtf8(GetParam());
    openShell(GetParam());
    expectPlain(name);
    openTab("tabProfile");
    expectPlain(name);
}
INSTANTIATE_TEST_SUITE_P(Names, MarkupNameTest, ::testing::Values("<i>x</i>", "<img src=\"/usr/share/pixmaps/debian-logo.png\">"));

class LongNameTest : public NamesOnPagesTest {};

TEST_P(LongNameTest, IsCutInsideTheWindow) {
    const QString name = QString::fromUtf8(GetParam());
    openShell(GetParam());
    auto* welcome = dynamic_cast<app::ElidedLabel*>(find<QLabel>("welcomeName"));
    ASSERT_NE(welcome, nullptr);
    expectFits(welcome);
    EXPECT_EQ(welcome->text(), "Welcome, " + name + "!");
    expectInsideWindow("home");
    if (name.startsWith('a')) {
        EXPECT_NE(welcome->shownText(), welcome->text());
    }
    openTab("tabProfile");
    auto* header = dynamic_cast<app::ElidedLabel*>(find<QLabel>("usernameLabel"));
    ASSERT_NE(header, nullptr);
    expectFits(header);
    expectInsideWindow("profile");
}
// 150 letters; 50 full-width letters; 50 of the widest Latin letter.
INSTANTIATE_TEST_SUITE_P(Names, LongNameTest,
                         ::testing::Values("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                                           "ＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷ",
                                           "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"));

}  // namespace

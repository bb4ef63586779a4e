// The page shown when the store cannot be opened: the whole reason, however long.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "start/startup_error_page.h"

namespace {

TEST(StartupErrorPage, ShowsTheWholeReason) {
    const QString reason =
        "The file /home/someone/.local/share/zorvanta/a-folder-with-a-long-name/zorvanta.db is not a "
        "Zorvanta store (it holds other data); it was left as it is. Move it away or name another store.";
    app::StartupErrorPage page(reason);
    page.resize(1280, 720);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto* why = page.findChild<QLabel*>("reason");
    ASSERT_NE(why, nullptr);
    EXPECT_EQ(why->text(), reason);
    EXPECT_GE(why->height(), why->heightForWidth(why->width()));
    EXPECT_TRUE(page.rect().contains(QRect(why->mapTo(&page, QPoint(0, 0)), why->size())));
    auto* close = page.findChild<QPushButton*>("closeButton");
    ASSERT_NE(close, nullptr);
    EXPECT_FALSE(close->styleSheet().isEmpty());
}

}  // namespace

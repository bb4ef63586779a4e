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
    // The label is found by its object name, so the page must keep naming it "reason".
    auto* why = page.findChild<QLabel*>("reason");
    ASSERT_NE(why, nullptr);
    EXPECT_EQ(why->text(), reason);
    // A label at least as tall as its wrapped text needs at this width does not cut off the end of
    // a long reason.
    EXPECT_GE(why->height(), why->heightForWidth(why->width()));
    // The label must lie wholly inside a 1280 by 720 page.
    EXPECT_TRUE(page.rect().contains(QRect(why->mapTo(&page, QPoint(0, 0)), why->size())));
    auto* close = page.findChild<QPushButton*>("closeButton");
    ASSERT_NE(close, nullptr);
    EXPECT_FALSE(close->styleSheet().isEmpty());
}

// The hint under the reason: a full server is at the right location, so the page asks for
// room, not for another location.
TEST(StartupErrorPage, TheHintFollowsTheReason) {
    const struct {
        const char* reason;
        const char* hint;
    } cases[] = {
        {"The server of the store postgresql://zorvanta_app@db.example.com/zorvanta is full: no connection is left for the "
         "role (FATAL:  too many connections for role \"zorvanta_app\")",
         "The store's server is full. Ask its operator to make room, then start the program again."},
        {"The server of the store postgresql://zorvanta_app@db.example.com/zorvanta is full: its disk has no room left while "
         "running a statement (ERROR:  could not extend file: No space left on device)",
         "The store's server is full. Ask its operator to make room, then start the program again."},
        {"The store postgresql://zorvanta_app@db.example.com/zorvanta cannot be reached (could not translate host name)",
         "Check the store location (ZORVANTA_STORE or zorvanta.ini) and start the program again."},
    };
    // Both kinds of full server, too many connections and no disk room, get the hint to make room;
    // a host that cannot be reached gets the hint to check the location.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.reason);
        // The page is never shown, so its hint must be set when it is built.
        app::StartupErrorPage page(QString::fromUtf8(k.reason));
        auto* hint = page.findChild<QLabel*>("hint");
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->text(), QString::fromUtf8(k.hint));
    }
}

}  // namespace

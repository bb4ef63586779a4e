#include "log_lines.h"

#include <gtest/gtest.h>

#include <QDebug>

// The layers' lines reach standard error as the bare message, word for word; other
// categories keep their name in front, as Qt prints them.
TEST(LogLines, OwnCategoriesPrintTheBareMessageOnStandardError) {
    fw::printOwnLinesBare();
    fw::printOwnLinesBare();  // once is enough: a second call installs nothing more
    const QLoggingCategory app("zorvanta.app");
    const QLoggingCategory other("elsewhere.test");
    testing::internal::CaptureStderr();
    qCWarning(app, "Error fetching user data: %s", "no document");
    qCWarning(fw::lcFramework).noquote() << "fw::Icons: no icon named"
                                         << "rocket";
    qCDebug(app).noquote() << QString("Error updating active game: ") + "gone";
    qCWarning(other, "kept");
    qWarning("plain");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error fetching user data: no document\n"
              "fw::Icons: no icon named rocket\n"
              "Error updating active game: gone\n"
              "elsewhere.test: kept\n"
              "plain\n");
}

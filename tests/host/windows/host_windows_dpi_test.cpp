// The window's position and size at 96, 120 and 144 DPI: the DPI setting of
// the wine prefix (LogPixels) is set for each case and the window is opened in
// a fresh process, since the system reads the setting once per process.

#include <gtest/gtest.h>
#include <windows.h>

#include "child_program.h"

namespace {

constexpr const wchar_t* kDesktop = L"Control Panel\\Desktop";

class HostDpi : public ::testing::Test {
protected:
    // Back to the default (96) for the tests that run after this one.
    void TearDown() override { RegDeleteKeyValueW(HKEY_CURRENT_USER, kDesktop, L"LogPixels"); }
};

TEST_F(HostDpi, ScalesTheWindowForTheMonitorAndTruncates) {
    struct Case {
        DWORD dpi;
        const char* expected;
    };
    const Case cases[] = {
        {96, "requested: 10,10 1280x720\nplaced: 10,10\n"},
        {120, "requested: 12,12 1600x900\nplaced: 12,12\n"},  // 12.5 truncated
        {144, "requested: 15,15 1920x1080\nplaced: 15,15\n"},
    };
    const auto probe = host_test::ProgramFolder() / "window_rect_probe.exe";
    for (const Case& c : cases) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kDesktop, L"LogPixels", REG_DWORD, &c.dpi, sizeof(c.dpi)), ERROR_SUCCESS);
        const auto run = host_test::RunProgram(host_test::Quote(probe.wstring()), host_test::ProgramFolder());
        EXPECT_EQ(run.exitCode, 0u) << c.dpi;
        EXPECT_EQ(run.out, c.expected) << c.dpi;
    }
}

}  // namespace

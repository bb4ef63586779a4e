// The host program: its window, the plug-ins it attaches, and the program as a
// whole with a test module in place of the application.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <fstream>

#include "arguments.h"
#include "child_process.h"
#include "engine_host_window.h"
#include "engine_project_builder.h"
#include "plugin_list.h"
#include "temp_dir.h"
#include "wait.h"

namespace {

// Gives the in-process tests a project built from the "data" folder, with the module path then
// pointed at the build's test module so that an engine can really start.
engine::EngineProject testProject() {
    auto p = host::buildEngineProject("data", {});
    p.modulePath = TEST_MODULE;
    return p;
}

// argc 7 counts the program name, which is dropped; each of the other six becomes one element, and
// an element that fails validation becomes "" in its own slot, so "b" stays second. With argc 1
// only the program name is there, so the result is empty.
TEST(HostArguments, InvalidTextBecomesEmptyAndKeepsItsPlace) {
    const char* argv[] = {"zorvanta", "a", "\xff\xfe", "b", "caf\xc3\xa9", "\xc0\xaf", "\xed\xa0\x80"};
    EXPECT_EQ(host::collectArguments(7, argv), (std::vector<std::string>{"a", "", "b", "caf\xc3\xa9", "", ""}));
    EXPECT_TRUE(host::collectArguments(1, argv).empty());

    const char16_t good[] = {u'a', 0xD83D, 0xDE00, 0};  // "a😀"
    const char16_t lone[] = {u'a', 0xD83D, u'b', 0};
    // A valid surrogate pair becomes one four-byte sequence. A high surrogate followed by 'b'
    // empties the whole result, not just the bad unit, and nullptr also gives "".
    EXPECT_EQ(host::WideToUtf8(good), "a\xf0\x9f\x98\x80");
    EXPECT_EQ(host::WideToUtf8(lone), "");
    EXPECT_EQ(host::WideToUtf8(nullptr), "");
}

// The folder is joined to fixed names with '/'. The entry point stays empty and the arguments pass
// through unchanged.
TEST(HostProject, DescribesTheDataFolder) {
    const auto p = host::buildEngineProject("data", {"x"});
    EXPECT_EQ(p.assetsPath, "data/app_assets");
    EXPECT_EQ(p.icuDataPath, "data/icudtl.dat");
    EXPECT_EQ(p.modulePath, "data/app.so");
    EXPECT_EQ(p.entryPoint, "");
    EXPECT_EQ(p.entryArguments, std::vector<std::string>{"x"});
}

TEST(HostWindow, AttachesThePluginsInOrderAndShowsOnTheFirstFrame) {
    host::EngineHostWindow window(testProject());
    // The plug-ins are registered by the time open returns, but the window stays hidden until the
    // first frame, which arrives later; hence the waitUntil that follows.
    ASSERT_TRUE(window.open("Zorvanta", {10, 10}, {1280, 720}));
    ASSERT_NE(window.controller(), nullptr);
    const auto& order = window.controller()->engine()->registrationOrder();
    EXPECT_EQ(order, std::vector<std::string>(host::kPluginRegistrationNames.begin(), host::kPluginRegistrationNames.end()));
    EXPECT_FALSE(window.isVisible());

    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));
    EXPECT_EQ(window.windowTitle(), "Zorvanta");
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(10, 10));  // the origin is the outer corner
    EXPECT_EQ(window.size(), QSize(1280, 720));
    // The view fills the whole client area from its origin.
    EXPECT_EQ(window.controller()->view()->geometry(), QRect(0, 0, 1280, 720));

    window.resize(900, 500);
    // The view picks up the new size asynchronously, so it is polled rather than checked at once.
    ASSERT_TRUE(waitUntil([&] { return window.controller()->view()->size() == QSize(900, 500); }));
}

TEST(HostWindow, ACloseEndsTheEngine) {
    host::EngineHostWindow window(testProject());
    ASSERT_TRUE(window.open("Zorvanta", {10, 10}, {640, 480}));
    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));
    // The controller is gone as soon as close returns; no wait is needed.
    window.close();
    EXPECT_EQ(window.controller(), nullptr);
    EXPECT_FALSE(window.isVisible());
}

TEST(HostWindow, AModuleThatCannotStartFailsTheWindow) {
    auto p = testProject();
    p.modulePath = "/nonexistent/app.so";
    host::EngineHostWindow window(p);
    // Capture must start before open, because the failure message is written during open.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(window.open("Zorvanta", {10, 10}, {1280, 720}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Failed to create view controller."), std::string::npos);
}

// The program, copied beside a "data" folder that holds the test module.
class HostProgram : public ::testing::Test {
protected:
    TempDir dir;
    // dir is declared above program, so it is already constructed when this initialiser calls
    // dir.path().
    std::string program = (dir.path() / "zorvanta").string();
    void SetUp() override {
        // copy_file throws if the target exists, and each fixture gets a fresh TempDir. owner_all
        // then makes the copy readable, writable and executable by its owner.
        std::filesystem::copy_file(ZORVANTA_PROGRAM, program);
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        // The data folder starts empty; only installModule adds app.so, so a test that skips it
        // sees the module missing.
        std::filesystem::create_directories(dir.path() / "data");
    }
    void installModule() { std::filesystem::copy_file(TEST_MODULE, dir.path() / "data" / "app.so"); }
    std::string run(const std::vector<std::string>& args, int* exitCode, std::vector<std::string> env = {}) {
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), args.begin(), args.end());
        // Each run's store file lives in the fixture's temporary folder, after any extra variables
        // the caller passed.
        env.push_back("ZORVANTA_STORE=" + (dir.path() / "store.db").string());
        ChildProcess p(argv, ChildProcess::Options{"", true, env});
        // The output is read before the exit code is collected through the out-pointer.
        std::string out = p.readAll();
        *exitCode = p.wait();
        return out;
    }
};

TEST_F(HostProgram, HandsTheArgumentsToTheModuleAndExitsCleanlyOnClose) {
    installModule();
    int code = -1;
    // "\xff" is invalid and arrives as an empty argument, so the module prints
    // "a||quit-after-frame" with '|' between arguments. "quit-after-frame" makes the run end by
    // itself with exit code 0.
    const auto out = run({"a", "\xff", "quit-after-frame"}, &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("entry: a||quit-after-frame\n"), std::string::npos) << out;
    EXPECT_NE(out.find("shown 1280x720 at 10,10 native 1280x720 view 1280x720"), std::string::npos) << out;
}

TEST_F(HostProgram, ScalesTheWindowForTheScreen) {
    installModule();
    int code = -1;
    // At a scale factor of 1.25 the logical 1280x720 window is 1600x900 native pixels (1280 × 1.25
    // = 1600, 720 × 1.25 = 900).
    const auto out = run({"quit-after-frame"}, &code, {"QT_SCALE_FACTOR=1.25"});
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("shown 1280x720 at 10,10 native 1600x900"), std::string::npos) << out;
}

TEST_F(HostProgram, EndsWithExitCodeOneWhenTheModuleIsMissing) {
    int code = -1;
    // installModule is not called, so data/app.so is absent and the program must fail with exit
    // code 1.
    const auto out = run({}, &code);
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("is missing"), std::string::npos) << out;
    EXPECT_NE(out.find("Failed to create view controller."), std::string::npos) << out;
}

}  // namespace

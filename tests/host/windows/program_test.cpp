// The program as a whole: zorvanta.exe copied with the engine and plug-in
// libraries into a folder of its own, beside a "data" folder, and run.

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>

#include "child_program.h"
#include "plugin_list.h"

namespace {

using host_test::ProgramRun;
using host_test::Quote;

class HostProgram : public ::testing::Test {
protected:
    host_test::TempFolder folder;
    std::filesystem::path program = folder.path() / "zorvanta.exe";
    void SetUp() override {
        const auto bin = host_test::ProgramFolder();
        std::filesystem::copy_file(bin / "zorvanta.exe", program);
        for (const auto& entry : std::filesystem::directory_iterator(bin)) {
            // Only the .dll files are copied, putting the engine and plug-in libraries beside the
            // copied program.
            if (entry.path().extension() == ".dll") std::filesystem::copy_file(entry.path(), folder.path() / entry.path().filename());
        }
        host_test::MakeDataFolder(folder.path() / "data");
    }
    // The command line starts with the quoted program path, then each argument passed through
    // Quote; the run's working directory is the test folder.
    ProgramRun Run(const std::vector<std::wstring>& arguments) {
        std::wstring line = Quote(program.wstring());
        for (const auto& a : arguments) line += L" " + Quote(a);
        return host_test::RunProgram(line, folder.path());
    }
    // True when `part` occurs anywhere in `text`.
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

TEST_F(HostProgram, HandsTheArgumentsToTheModuleAndExitsWithZeroWhenTheWindowCloses) {
    const ProgramRun run = Run({L"a", L"b", L"quit-after-frame"});
    ASSERT_TRUE(run.finished) << run.out << run.err;
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "entry: a|b|quit-after-frame\n")) << run.out;
    // The origin is the outer corner, at 96 DPI as the prefix is set up. The
    // size is clamped to the null display's 1024 x 768 screen; the DPI test
    // checks what the program asks for.
    EXPECT_TRUE(Has(run.out, "next frame: visible 1\nshown: \"Zorvanta\" 10,10 ")) << run.out;
    EXPECT_TRUE(Has(run.out, "\ncom: sta\n")) << run.out;
    std::string registration;
    for (const char* name : host::kPluginRegistrationNames) registration += std::string("registrar: ") + name + "\n";
    std::string seen;
    // Collects each "registrar: " line of the output, newline included, in output order; equality
    // with the expected list then checks the names, their order and that none is repeated or
    // missing.
    for (std::size_t at = run.out.find("registrar: "); at != std::string::npos; at = run.out.find("registrar: ", at + 1)) {
        seen += run.out.substr(at, run.out.find('\n', at) - at + 1);
    }
    EXPECT_EQ(seen, registration);
    EXPECT_TRUE(Has(run.out, "controller destroyed\n")) << run.out;
    // Any output on standard error fails the test.
    EXPECT_EQ(run.err, "");
}

TEST_F(HostProgram, PassesNonAsciiArgumentsIntact) {
    const ProgramRun run = Run({L"caf\u00e9", L"\u20b9100", L"\u65e5\u672c", L"\U0001F600", L"quit-after-frame"});
    ASSERT_TRUE(run.finished) << run.out;
    EXPECT_EQ(run.exitCode, 0u);
    // The expected text is the arguments in UTF-8, joined with '|'.
    EXPECT_TRUE(Has(run.out,
                    "entry: caf\xc3\xa9|\xe2\x82\xb9"
                    "100|\xe6\x97\xa5\xe6\x9c\xac|\xf0\x9f\x98\x80|quit-after-frame\n"))
        << run.out;
}

TEST_F(HostProgram, AnUnpairedSurrogateArrivesAsAnEmptyArgumentInItsPlace) {
    // The middle argument holds a high surrogate with no low surrogate after it; the expected
    // output keeps the arguments on both sides in place.
    const ProgramRun run = Run({L"a", L"x\xD800y", L"b", L"quit-after-frame"});
    ASSERT_TRUE(run.finished) << run.out;
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(Has(run.out, "entry: a||b|quit-after-frame\n")) << run.out;
}

TEST_F(HostProgram, EndsWithExitCodeOneWhenTheEngineOrTheModuleIsMissing) {
    // One case per file: each run calls MakeDataFolder first and then removes just that file.
    for (const char* missing : {"icudtl.dat", "app.so"}) {
        host_test::MakeDataFolder(folder.path() / "data");
        std::filesystem::remove(folder.path() / "data" / missing);
        const ProgramRun run = Run({L"quit-after-frame"});
        ASSERT_TRUE(run.finished) << missing;
        EXPECT_EQ(run.exitCode, 1u) << missing;
        EXPECT_EQ(run.err, "Failed to create view controller.\n") << missing;
        // The window is never shown when the controller cannot be created.
        EXPECT_FALSE(Has(run.out, "shown")) << missing;
    }
}

TEST_F(HostProgram, DoesNotStartWithoutAPluginLibrary) {
    // Linked at load time: the loader refuses the program before it runs.
    std::filesystem::remove(folder.path() / "url_launcher_plugin.dll");
    const ProgramRun run = Run({L"quit-after-frame"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(0xC0000135));  // STATUS_DLL_NOT_FOUND
    // The loader stops the process before it writes anything.
    EXPECT_EQ(run.out, "");
}

}  // namespace

namespace {

TEST(HostConsole, OpensAConsoleOnlyForAProcessThatHasNone) {
    struct Case {
        const char* name;
        DWORD flags;
        const char* expected;
    };
    // A detached process is expected to report consoles and a resync; one started with a console
    // of its own is expected to report none.
    const Case cases[] = {
        {"no console", DETACHED_PROCESS, "stdout console 1\nstderr console 1\nresynced 1\n"},
        {"a console of its own", CREATE_NEW_CONSOLE, "stdout console 0\nstderr console 0\nresynced 0\n"},
    };
    for (const Case& c : cases) {
        host_test::TempFolder folder;
        const auto result = folder.path() / "result.txt";
        const auto probe = host_test::ProgramFolder() / "console_probe.exe";
        // The probe writes its report to the file named by its argument, which is read back after
        // it exits.
        const ProgramRun run = host_test::RunProgram(Quote(probe.wstring()) + L" " + Quote(result.wstring()), folder.path(), c.flags);
        ASSERT_TRUE(run.finished) << c.name;
        EXPECT_EQ(run.exitCode, 0u) << c.name;
        std::ifstream in(result);
        // The extra parentheses make this a variable definition rather than a function
        // declaration.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, c.expected) << c.name;
    }
}

}  // namespace

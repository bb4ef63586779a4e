// The Windows host in process: its arguments, its window (class registration,
// window procedure, title bar, content, DPI change, close) and the engine it
// hosts (start, plug-ins, first frame, top-level hook, fonts, failures), with
// the test engine in place of the UI toolkit's.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "arguments.h"
#include "attach_plugins.h"
#include "child_program.h"
#include "command_line.h"
#include "engine_host_window.h"
#include "plugin_list.h"
#include "resource.h"
#include "test_engine_probe.h"
#include "win32_window.h"

namespace {

using host::EngineHostWindow;
using host::Win32Window;
using host_test::EngineEvents;
using host_test::PumpUntil;

std::string Utf8(const wchar_t* text) {
    // With length -1 the size counts the terminator, so the string gets size - 1 bytes. A failed
    // conversion (size 0) gives "". Used only to label failure messages.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

bool Contains(const std::vector<std::string>& events, const std::string& event) {
    return std::find(events.begin(), events.end(), event) != events.end();
}

std::vector<std::string> StartingWith(const std::vector<std::string>& events, const std::string& prefix) {
    std::vector<std::string> kept;
    for (const auto& e : events) {
        // rfind with position 0 only matches at the start, so this is a starts-with test.
        if (e.rfind(prefix, 0) == 0) kept.push_back(e);
    }
    return kept;
}

RECT WindowRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

// The child's rectangle in its parent's client coordinates.
RECT RectInParent(HWND child) {
    RECT r = WindowRect(child);
    // Treating the RECT as two POINTs converts both corners from screen coordinates to the
    // parent's client coordinates.
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool SameRect(const RECT& a, const RECT& b) { return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom; }

bool ClassRegistered() {
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    // Checked against this executable's module instance, under the host's class name.
    return GetClassInfoExW(GetModuleHandleW(nullptr), Win32Window::kWindowClassName, &info) != 0;
}

// Removes a WM_QUIT that a test left in the thread's queue; its exit code or -1.
int TakeQuitMessage() {
    MSG message;
    // The WM_QUIT..WM_QUIT filter removes only a quit message and leaves every other message
    // queued.
    if (!PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return -1;
    return static_cast<int>(message.wParam);
}

// ---------------------------------------------------------------- arguments --

TEST(HostArguments, AreTheArgumentsAfterTheProgramNameAsUtf8) {
    struct Case {
        const wchar_t* commandLine;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {L"zorvanta.exe a b", {"a", "b"}},
        {L"zorvanta.exe", {}},
        {L"\"C:\\Program Files\\Zorvanta\\zorvanta.exe\" \"two words\" c", {"two words", "c"}},
        {L"zorvanta.exe caf\u00e9 \u20b9100 \U0001F600",
         {"caf\xc3\xa9",
          "\xe2\x82\xb9"
          "100",
          "\xf0\x9f\x98\x80"}},
        // Unpaired surrogates: the argument becomes "" and keeps its place.
        {L"zorvanta.exe a x\xD800y b", {"a", "", "b"}},
        {L"zorvanta.exe \xDC00 last", {"", "last"}},
        {L"zorvanta.exe \xD83D", {""}},
    };
    for (const Case& c : cases) {
        // CollectArguments drops the first token, even a quoted one with spaces like the third
        // case's, and converts the rest.
        EXPECT_EQ(host::CollectArguments(c.commandLine), c.expected) << Utf8(c.commandLine);
    }
}

TEST(HostArguments, ConversionRejectsWhatTheSystemRejects) {
    // The shared conversion against the system's own with WC_ERR_INVALID_CHARS.
    const std::wstring texts[] = {L"",        L"a",       L"caf\u00e9",          L"\U0001F600",  L"\xD83D\xDE00",
                                  L"a\xD83D", L"\xDE00z", L"\xD83D\xD83D\xDE00", L"\xFFFF\u20b9"};
    for (const std::wstring& text : texts) {
        // For text that has an unpaired surrogate the system returns 0, which makes the expected
        // string "".
        const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
        std::string system(size > 0 ? size - 1 : 0, '\0');
        if (size > 1) {
            WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.c_str(), -1, system.data(), size, nullptr, nullptr);
        }
        // wchar_t is 16 bits on Windows, so the buffer can be read as char16_t.
        EXPECT_EQ(host::WideToUtf8(reinterpret_cast<const char16_t*>(text.c_str())), system) << text.size();
    }
    EXPECT_EQ(host::WideToUtf8(nullptr), "");
}

TEST(HostProject, DescribesTheDataFolder) {
    const auto project = host::BuildEngineProject(L"data", {"x", "y"});
    // Unlike the portable host, the Windows build joins paths with backslashes.
    EXPECT_EQ(project.assetsPath, L"data\\app_assets");
    EXPECT_EQ(project.icuDataPath, L"data\\icudtl.dat");
    EXPECT_EQ(project.modulePath, L"data\\app.so");
    EXPECT_EQ(project.entryPoint, "");
    EXPECT_EQ(project.entryArguments, (std::vector<std::string>{"x", "y"}));
}

// ------------------------------------------------------------------- window --

// A plain window that notes what it saw while its window was being created.
class ProbeWindow : public Win32Window {
public:
    // These fields are filled inside OnWindowCreated, while Open is still running.
    HWND handleWhenCreated = nullptr;
    LONG_PTR userDataWhenCreated = 0;
    bool succeed = true;

protected:
    bool OnWindowCreated() override {
        handleWhenCreated = GetHandle();
        userDataWhenCreated = GetWindowLongPtrW(GetHandle(), GWLP_USERDATA);
        // Returning false here makes Open fail, as OpenFailsWhenTheSubclassFailsItsStart checks.
        return succeed;
    }
};

TEST(HostWindow, IsCreatedHiddenWithTheObjectInItsUserDataSlot) {
    ProbeWindow window;
    ASSERT_TRUE(window.Open(L"Zorvanta", {10, 10}, {640, 480}));
    HWND handle = window.GetHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(window.handleWhenCreated, handle);
    // The object's address is already in GWLP_USERDATA when OnWindowCreated runs.
    EXPECT_EQ(window.userDataWhenCreated, reinterpret_cast<LONG_PTR>(&window));
    EXPECT_FALSE(IsWindowVisible(handle));
    EXPECT_EQ(GetWindowLongW(handle, GWL_STYLE) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    // Apart from WS_EX_WINDOWEDGE, no extended style may be set.
    EXPECT_EQ(GetWindowLongW(handle, GWL_EXSTYLE) & ~WS_EX_WINDOWEDGE, 0);
    wchar_t title[32];
    GetWindowTextW(handle, title, 32);
    EXPECT_STREQ(title, L"Zorvanta");
    EXPECT_EQ(GetParent(handle), nullptr);

    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), Win32Window::kWindowClassName, &info));
    EXPECT_EQ(info.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(info.lpfnWndProc, &host::WindowProcedure);
    EXPECT_EQ(info.hbrBackground, nullptr);
    EXPECT_NE(info.hIcon, nullptr);  // icon resource 101
    EXPECT_EQ(info.hCursor, LoadCursorW(nullptr, IDC_ARROW));

    // ShowNormal reports whether the window was already visible: false the first time, true the
    // second.
    EXPECT_FALSE(window.ShowNormal());  // was hidden
    EXPECT_TRUE(IsWindowVisible(handle));
    EXPECT_TRUE(window.ShowNormal());

    // Opening again replaces the window.
    ASSERT_TRUE(window.Open(L"Zorvanta", {10, 10}, {640, 480}));
    // The earlier handle must be destroyed, not just hidden.
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_NE(window.GetHandle(), nullptr);
    EXPECT_TRUE(IsWindow(window.GetHandle()));
}

TEST(HostWindow, OpenFailsWhenTheSubclassFailsItsStart) {
    ProbeWindow window;
    window.succeed = false;
    EXPECT_FALSE(window.Open(L"Zorvanta", {10, 10}, {640, 480}));
}

TEST(HostWindow, ClassStaysRegisteredWhileAWindowObjectLives) {
    auto first = std::make_unique<ProbeWindow>();
    auto second = std::make_unique<ProbeWindow>();
    ASSERT_TRUE(first->Open(L"one", {10, 10}, {320, 240}));
    ASSERT_TRUE(second->Open(L"two", {40, 40}, {320, 240}));
    // With one of two objects gone, the class must stay registered for the other.
    first.reset();
    EXPECT_TRUE(ClassRegistered());
    EXPECT_TRUE(IsWindow(second->GetHandle()));

    second->Teardown();  // the window goes, the object stays
    EXPECT_TRUE(ClassRegistered());
    second.reset();
    // The class is unregistered only when the last window object is destroyed, not when its window
    // is torn down.
    EXPECT_FALSE(ClassRegistered());

    ProbeWindow again;  // registered anew on the next open
    EXPECT_TRUE(again.Open(L"again", {10, 10}, {320, 240}));
    EXPECT_TRUE(ClassRegistered());
}

// Records the calls that reach dwmapi's DwmSetWindowAttribute from this
// program, by pointing the program's import of it at a recorder.
struct AttributeCall {
    HWND window;
    DWORD attribute;
    std::vector<BYTE> value;
};
// The recorder is a plain function with the API's signature, so it can only report to a global.
std::vector<AttributeCall> g_attributeCalls;

HRESULT WINAPI RecordAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size) {
    const auto* bytes = static_cast<const BYTE*>(value);
    // The value bytes are copied, since the caller's buffer may not outlive the call. S_OK is
    // returned without calling the real function.
    g_attributeCalls.push_back({window, attribute, std::vector<BYTE>(bytes, bytes + size)});
    return S_OK;
}

// Walks the running executable's import directory, whose descriptor list ends at a zero Name, and
// matches the DLL name case-insensitively. OriginalFirstThunk lists the imported names and
// FirstThunk the address slots in the same order, so both are walked in step, skipping imports by
// ordinal. The matching slot is made writable, overwritten and restored to its old protection. The
// old address is returned, or nullptr when the executable does not import that function by name,
// so calls made from other modules are not affected.
void* ReplaceImport(const char* library, const char* function, void* replacement) {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const auto& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress); import->Name; ++import) {
        if (_stricmp(reinterpret_cast<const char*>(base + import->Name), library) != 0) continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
            DWORD protection = 0;
            VirtualProtect(&slots->u1.Function, sizeof(void*), PAGE_READWRITE, &protection);
            void* previous = reinterpret_cast<void*>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof(void*), protection, &protection);
            return previous;
        }
    }
    return nullptr;
}

class HostTitleBar : public ::testing::Test {
protected:
    static constexpr const wchar_t* kKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    void* original_ = nullptr;
    void SetUp() override {
        original_ = ReplaceImport("dwmapi.dll", "DwmSetWindowAttribute", reinterpret_cast<void*>(&RecordAttribute));
        // Without the import the recorder would see nothing, so the fixture stops here.
        ASSERT_NE(original_, nullptr);
        g_attributeCalls.clear();
    }
    void TearDown() override {
        // The real function goes back and the theme value is removed, so later tests see the
        // default setting.
        ReplaceImport("dwmapi.dll", "DwmSetWindowAttribute", original_);
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"AppsUseLightTheme");
    }
    static void SetValue(DWORD type, const void* data, DWORD size) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"AppsUseLightTheme", type, data, size), ERROR_SUCCESS);
    }
};

// One test: the setting is one value for the whole wine prefix, and the tests
// run in parallel processes.
TEST_F(HostTitleBar, FollowsTheUserSettingWhenCreatedAndWhenTheColoursChange) {
    struct Case {
        const char* name;
        DWORD type;  // REG_NONE: no value
        DWORD number;
        int expectedDark;  // -1: the attribute is not set
    };
    const Case cases[] = {
        {"0", REG_DWORD, 0, 1}, {"1", REG_DWORD, 1, 0}, {"2", REG_DWORD, 2, 0}, {"absent", REG_NONE, 0, -1}, {"text", REG_SZ, 0, -1},
    };
    auto set = [](const Case& c) {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"AppsUseLightTheme");
        if (c.type == REG_DWORD) SetValue(REG_DWORD, &c.number, sizeof(c.number));
        // The size counts the terminator: two wide characters. A text "0" must not be read as the
        // number 0.
        if (c.type == REG_SZ) SetValue(REG_SZ, L"0", 2 * sizeof(wchar_t));
        g_attributeCalls.clear();
    };
    auto check = [](const Case& c, HWND window, const char* when) {
        if (c.expectedDark < 0) {
            EXPECT_TRUE(g_attributeCalls.empty()) << c.name << when;
            return;
        }
        // Exactly one call is expected per window creation or per colour-change message.
        ASSERT_EQ(g_attributeCalls.size(), 1u) << c.name << when;
        const AttributeCall& call = g_attributeCalls[0];
        EXPECT_EQ(call.window, window);
        EXPECT_EQ(call.attribute, 20u);
        ASSERT_EQ(call.value.size(), sizeof(BOOL)) << c.name << when;
        BOOL dark = -1;
        // The recorded bytes may not be aligned for a BOOL, so they are copied out.
        std::memcpy(&dark, call.value.data(), sizeof(dark));
        EXPECT_EQ(dark, c.expectedDark) << c.name << when;
    };

    for (const Case& c : cases) {
        set(c);
        // Each case gets a fresh window, destroyed at the end of the pass.
        ProbeWindow window;
        ASSERT_TRUE(window.Open(L"Zorvanta", {10, 10}, {320, 240})) << c.name;
        check(c, window.GetHandle(), " at creation");
    }

    // The user switches the colour settings while the window is open.
    ProbeWindow window;
    ASSERT_TRUE(window.Open(L"Zorvanta", {10, 10}, {320, 240}));
    for (const Case& c : cases) {
        set(c);
        // The message is sent straight to the window, which reapplies the setting and returns 0.
        EXPECT_EQ(SendMessageW(window.GetHandle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0), 0);
        check(c, window.GetHandle(), " on the colour change");
    }
}

// A window with a plain child as its content.
class HostContent : public ::testing::Test {
protected:
    ProbeWindow window;
    HWND child = nullptr;
    void SetUp() override {
        ASSERT_TRUE(window.Open(L"Zorvanta", {10, 10}, {640, 480}));
        // The child starts under HWND_MESSAGE, so the following checks show that AttachContent
        // reparents it.
        child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(child, nullptr);
        window.AttachContent(child);
    }
    [[nodiscard]] bool ChildFillsClientArea() const { return SameRect(RectInParent(child), window.ClientRect()); }
};

TEST_F(HostContent, IsEmbeddedFillingTheClientAreaWithTheFocus) {
    EXPECT_EQ(GetParent(child), window.GetHandle());
    EXPECT_EQ(window.content(), child);
    EXPECT_TRUE(ChildFillsClientArea());
    EXPECT_EQ(GetFocus(), child);
}

TEST_F(HostContent, KeepsFillingTheClientAreaAfterAResize) {
    const SIZE sizes[] = {{800, 600}, {300, 200}, {1000, 700}};
    for (const SIZE& size : sizes) {
        SetWindowPos(window.GetHandle(), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        const RECT client = window.ClientRect();
        // A zero-width client area would let the rectangle comparison pass trivially.
        EXPECT_GT(client.right, 0);
        EXPECT_TRUE(ChildFillsClientArea()) << size.cx << "x" << size.cy;
    }
}

TEST_F(HostContent, GetsTheFocusWhenTheWindowIsActivated) {
    window.ShowNormal();
    SetFocus(window.GetHandle());
    // Focus is first moved off the child, so the activation check below means something.
    ASSERT_NE(GetFocus(), child);
    EXPECT_EQ(SendMessageW(window.GetHandle(), WM_ACTIVATE, WA_ACTIVE, 0), 0);
    EXPECT_EQ(GetFocus(), child);
}

TEST(HostWindow, TakesExactlyTheRectangleSuggestedOnADpiChange) {
    // The system never sends WM_DPICHANGED under wine: the test sends it.
    const RECT suggested[] = {{100, 50, 900, 650}, {12, 12, 812, 462}, {0, 0, 333, 222}};
    ProbeWindow window;
    ASSERT_TRUE(window.Open(L"Zorvanta", {10, 10}, {640, 480}));
    for (RECT rect : suggested) {
        // wParam carries the new DPI twice, for x and y, and lParam points to the suggested
        // rectangle. The loop variable is a copy, so each pass passes a fresh local.
        EXPECT_EQ(SendMessageW(window.GetHandle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&rect)), 0);
        EXPECT_TRUE(SameRect(WindowRect(window.GetHandle()), rect)) << rect.left << "," << rect.top;
    }
}

TEST(HostWindow, DestroyingTheWindowPostsTheQuitMessageOnlyWhenAsked) {
    for (const bool quit : {false, true}) {
        // Clears any quit message left from earlier, so only this pass's destroy is counted.
        TakeQuitMessage();
        ProbeWindow window;
        ASSERT_TRUE(window.Open(L"Zorvanta", {10, 10}, {320, 240}));
        window.SetQuitWhenClosed(quit);
        HWND handle = window.GetHandle();
        DestroyWindow(handle);
        // GetHandle is null after the destroy whether or not a quit was asked for.
        EXPECT_EQ(window.GetHandle(), nullptr);
        EXPECT_FALSE(IsWindow(handle));
        EXPECT_EQ(TakeQuitMessage(), quit ? 0 : -1) << quit;
    }
}

// ------------------------------------------------------------- engine host --

class EngineHost : public ::testing::Test {
protected:
    host_test::TempFolder folder;
    // folder is declared above data, so its path exists when data is built from it.
    std::filesystem::path data = folder.path() / "data";
    host::EngineProject project;
    void SetUp() override {
        host_test::MakeDataFolder(data);
        project = host::BuildEngineProject(data.wstring(), {"one", "two"});
        TestEngineResetEvents();
        // Claiming message 0 with result 0 is the reset used here and in TearDown, so every test
        // starts with the engine taking no top-level message.
        TestEngineClaimTopLevelMessage(0, 0);
    }
    void TearDown() override {
        TestEngineClaimTopLevelMessage(0, 0);
        TakeQuitMessage();
    }
    // This needs a live controller, so use it only after a successful Open.
    static HWND ViewOf(const EngineHostWindow& window) { return ZorvantaViewGetHWND(window.controller()->view()); }
};

TEST_F(EngineHost, StartsTheEngineWithTheClientSizeAndAttachesThePluginsInOrder) {
    EngineHostWindow window(project);
    ASSERT_TRUE(window.Open(L"Zorvanta", {10, 10}, {640, 480}));
    ASSERT_NE(window.controller(), nullptr);
    const RECT client = window.ClientRect();
    const auto events = EngineEvents();
    // The module's entry is the first event, with the project arguments joined by '|'.
    EXPECT_EQ(events.front(), "entry: one|two");
    EXPECT_TRUE(Contains(events, "view: " + std::to_string(client.right) + "x" + std::to_string(client.bottom)));

    // Each plug-in registers through the registrar asked for under its own name.
    const char* channels[] = {"zorvanta/audio_player", "zorvanta/database", "zorvanta/file_selector",
                              "zorvanta/auth",         "zorvanta/core",     "zorvanta/url_launcher"};
    std::vector<std::string> expected;
    // channels is indexed in step with kPluginRegistrationNames, so both must change together.
    for (std::size_t i = 0; i < host::kPluginRegistrationNames.size(); ++i) {
        expected.push_back(std::string("registrar: ") + host::kPluginRegistrationNames[i]);
        expected.push_back(std::string("channel: ") + channels[i] + " via " + host::kPluginRegistrationNames[i]);
    }
    std::vector<std::string> registration;
    for (const auto& e : events) {
        // Only registrar and channel lines are kept, so other engine events in between do not
        // break the order check.
        if (e.rfind("registrar: ", 0) == 0 || e.rfind("channel: ", 0) == 0) registration.push_back(e);
    }
    EXPECT_EQ(registration, expected);
    EXPECT_EQ(std::vector<std::string>(host::kPluginRegistrationNames.begin(), host::kPluginRegistrationNames.end()),
              (std::vector<std::string>{"ZorvantaAudioPlayerPlugin", "ZorvantaDatabasePlugin", "ZorvantaFileSelectorPlugin",
                                        "ZorvantaAuthPlugin", "ZorvantaCorePlugin", "ZorvantaUrlLauncherPlugin"}));

    HWND view = ViewOf(window);
    EXPECT_EQ(GetParent(view), window.GetHandle());
    EXPECT_EQ(window.content(), view);
    EXPECT_TRUE(SameRect(RectInParent(view), client));
    EXPECT_EQ(GetFocus(), view);
}

TEST_F(EngineHost, StaysHiddenUntilTheEngineHasProducedItsNextFrame) {
    EngineHostWindow window(project);
    ASSERT_TRUE(window.Open(L"Zorvanta", {10, 10}, {640, 480}));
    EXPECT_FALSE(IsWindowVisible(window.GetHandle()));
    // Open returns right after asking for a redraw, before any frame exists.
    EXPECT_EQ(EngineEvents().back(), "redraw");  // the last thing the host asked for

    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(window.GetHandle()) != 0; }));
    ASSERT_TRUE(PumpUntil([&] { return Contains(EngineEvents(), "paint"); }));
    const auto events = EngineEvents();
    const auto frame = std::find(events.begin(), events.end(), "frame: 1");
    const auto shown = std::find(events.begin(), events.end(), "next frame: visible 1");
    const auto paint = std::find(events.begin(), events.end(), "paint");
    ASSERT_NE(frame, events.end());
    ASSERT_NE(shown, events.end());
    // The iterators compare positions in the log: the frame comes first, then the window is shown,
    // then it is painted.
    EXPECT_LT(frame, shown);
    EXPECT_LT(shown, paint);  // nothing is painted while the window is hidden
}

TEST_F(EngineHost, OffersEveryMessageToTheEngineFirst) {
    EngineHostWindow window(project);
    ASSERT_TRUE(window.Open(L"Zorvanta", {10, 10}, {640, 480}));
    HWND view = ViewOf(window);

    TestEngineClaimTopLevelMessage(WM_FONTCHANGE, 42);
    TestEngineResetEvents();
    // The claimed message returns the engine's result, 42, and the host's own font handling never
    // runs.
    EXPECT_EQ(SendMessageW(window.GetHandle(), WM_FONTCHANGE, 0, 0), 42);
    EXPECT_FALSE(Contains(EngineEvents(), "fonts reloaded"));

    TestEngineClaimTopLevelMessage(WM_SIZE, 7);
    const RECT before = RectInParent(view);
    SetWindowPos(window.GetHandle(), nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The window is resized while WM_SIZE is claimed with result 7.
    EXPECT_TRUE(SameRect(RectInParent(view), before));  // the engine took WM_SIZE: the host did not resize

    // Releasing the claim lets the host handle WM_SIZE again, so the view follows the client area.
    TestEngineClaimTopLevelMessage(0, 0);
    SetWindowPos(window.GetHandle(), nullptr, 0, 0, 500, 350, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(SameRect(RectInParent(view), window.ClientRect()));
}

TEST_F(EngineHost, ReloadsTheFontsOnAFontChangeOnlyWithAController) {
    {
        EngineHostWindow window(project);
        ASSERT_TRUE(window.Open(L"Zorvanta", {10, 10}, {640, 480}));
        TestEngineResetEvents();
        EXPECT_EQ(SendMessageW(window.GetHandle(), WM_FONTCHANGE, 0, 0), 0);
        EXPECT_EQ(StartingWith(EngineEvents(), "fonts"), std::vector<std::string>{"fonts reloaded"});
    }
    std::filesystem::remove(data / "app.so");
    EngineHostWindow window(project);
    ASSERT_FALSE(window.Open(L"Zorvanta", {10, 10}, {640, 480}));
    // Open fails after the window was created, so the handle stays with no controller.
    ASSERT_NE(window.GetHandle(), nullptr);  // the window exists without a controller
    ASSERT_EQ(window.controller(), nullptr);
    TestEngineResetEvents();
    EXPECT_EQ(SendMessageW(window.GetHandle(), WM_FONTCHANGE, 0, 0), 0);
    // Without a controller the font change returns 0 and no engine sees it.
    EXPECT_TRUE(EngineEvents().empty());
}

TEST_F(EngineHost, FailsToOpenWhenTheEngineOrItsViewCannotBeCreated) {
    struct Case {
        const char* remove;
        const char* refusal;
    };
    const Case cases[] = {
        {"icudtl.dat", "missing: ICU data file"},
        {"app_assets", "missing: asset folder"},
        {"app.so", "missing: application module"},
    };
    for (const Case& c : cases) {
        // The folder is rebuilt on each pass because the previous pass removed one item from it.
        host_test::MakeDataFolder(data);
        std::filesystem::remove_all(data / c.remove);
        TestEngineResetEvents();
        EngineHostWindow window(project);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(window.Open(L"Zorvanta", {10, 10}, {640, 480})) << c.remove;
        // The whole of standard error must be this one line.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to create view controller.\n") << c.remove;
        EXPECT_EQ(window.controller(), nullptr);
        EXPECT_TRUE(Contains(EngineEvents(), c.refusal)) << c.remove;
        // A failed start must not register any plug-in.
        EXPECT_TRUE(StartingWith(EngineEvents(), "registrar").empty()) << c.remove;
    }
}

TEST_F(EngineHost, ClosingTheWindowEndsTheEngineAndPostsTheQuitMessage) {
    EngineHostWindow window(project);
    ASSERT_TRUE(window.Open(L"Zorvanta", {10, 10}, {640, 480}));
    window.SetQuitWhenClosed(true);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(window.GetHandle()) != 0; }));
    HWND handle = window.GetHandle();
    HWND view = ViewOf(window);
    TestEngineResetEvents();

    // SendMessageW handles the close before returning, so the checks right after it need no
    // pumping.
    SendMessageW(handle, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_FALSE(IsWindow(view));
    EXPECT_EQ(window.GetHandle(), nullptr);
    EXPECT_EQ(window.controller(), nullptr);
    // The log was cleared just before the close, so the controller's destruction is the only event
    // expected.
    EXPECT_EQ(EngineEvents(), std::vector<std::string>{"controller destroyed"});
    EXPECT_EQ(TakeQuitMessage(), 0);
    EXPECT_TRUE(ClassRegistered());  // the object still lives
}

}  // namespace

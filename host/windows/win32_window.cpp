/*
 * A Win32 top-level window base. It registers one shared window class on first use, creates
 * windows sized for the target monitor's DPI, and routes each message through WindowProcedure to
 * the owning object's virtual HandleMessage. Subclasses fill the window in OnWindowCreated and
 * release in OnWindowDestroyed, one content child fills the client area, and the title bar follows
 * the user's light or dark app theme. A process-wide count of live windows lets Teardown
 * unregister the class once the last window has gone.
 */
#include "win32_window.h"

#include <dwmapi.h>

#include "engine_desktop.h"
#include "resource.h"

namespace host {
namespace {

// The per-user personalisation key that holds the app light/dark theme setting.
constexpr const wchar_t* kThemeKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t* kThemeValue = L"AppsUseLightTheme";
// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers lack the name.
constexpr DWORD kImmersiveDarkModeAttribute = 20;

// Plain process-wide value, used only on the main thread.
int g_liveWindows = 0;

// Truncates toward zero; at 144 DPI the scale is 1.5, so 1280 by 720 becomes 1920 by 1080, and the
// origin 10 becomes 15.
int Scale(unsigned int logical, double scale) { return static_cast<int>(logical * scale); }

// Per-monitor DPI scaling of the title bar and borders, where this system
// version offers it.
void EnableNonClientScaling(HWND window) {
    // Looked up at run time so the program still starts on systems without this function.
    HMODULE user32 = LoadLibraryW(L"User32.dll");
    if (!user32) return;
    using EnableNonClientDpiScalingProc = BOOL(WINAPI*)(HWND);
    // Through void(*)(): the one function type that may stand for any other.
    auto enable =
        reinterpret_cast<EnableNonClientDpiScalingProc>(reinterpret_cast<void (*)()>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    // Without the function, the title bar and borders are simply not scaled per monitor.
    if (enable) enable(window);
    FreeLibrary(user32);
}

}  // namespace

// Makes the title bar dark when the user's app theme is dark and leaves it untouched when the
// setting cannot be read.
void ApplyTitleBarTheme(HWND window) {
    DWORD light = 0;
    DWORD size = sizeof(light);
    if (RegGetValueW(HKEY_CURRENT_USER, kThemeKey, kThemeValue, RRF_RT_REG_DWORD, nullptr, &light, &size) != ERROR_SUCCESS) {
        return;
    }
    // An AppsUseLightTheme value of 0 means dark, so dark becomes TRUE; any other value gives a
    // light title bar.
    const BOOL dark = light == 0;
    DwmSetWindowAttribute(window, kImmersiveDarkModeAttribute, &dark, sizeof(dark));
}

// One registry per process, shared by every window.
WindowClassRegistry& WindowClassRegistry::GetInstance() {
    static WindowClassRegistry instance;
    return instance;
}

// Registers the class only on the first call after start-up or after UnregisterWindowClass, and
// returns the class name every time.
const wchar_t* WindowClassRegistry::GetWindowClass() {
    if (!classRegistered_) {
        WNDCLASSW windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = WindowProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = Win32Window::kWindowClassName;
        RegisterClassW(&windowClass);
        classRegistered_ = true;
    }
    return Win32Window::kWindowClassName;
}

void WindowClassRegistry::UnregisterWindowClass() {
    UnregisterClassW(Win32Window::kWindowClassName, nullptr);
    // Clearing the flag makes the next GetWindowClass register the class again.
    classRegistered_ = false;
}

// Messages reach the owning object through the pointer stored in the window's user data.
LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        // The object pointer passed to CreateWindowExW is stored here, at the first message that
        // carries it.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        EnableNonClientScaling(window);
        // window_ is set now so that calls made during creation already see the handle.
        static_cast<Win32Window*>(create->lpCreateParams)->window_ = window;
    } else if (auto* that = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
        return that->HandleMessage(window, message, wparam, lparam);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

Win32Window::Win32Window() { ++g_liveWindows; }

Win32Window::~Win32Window() {
    --g_liveWindows;
    // The count is decremented first, so tearing down the last window also unregisters the class.
    // In a destructor, OnWindowDestroyed dispatches only to this class's version.
    Teardown();
}

bool Win32Window::Open(const std::wstring& title, Point origin, Size size) {
    // Teardown destroys any earlier window; this object is still counted, so the class stays
    // registered.
    Teardown();
    const wchar_t* windowClass = WindowClassRegistry::GetInstance().GetWindowClass();

    const POINT target{static_cast<LONG>(origin.x), static_cast<LONG>(origin.y)};
    HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    // 96 DPI is scale 1.0, and logical sizes are multiplied by this factor.
    const double scale = ZorvantaDesktopGetDpiForMonitor(monitor) / 96.0;

    // Created without WS_VISIBLE, the window stays hidden until ShowNormal.
    HWND window = CreateWindowExW(0, windowClass, title.c_str(), WS_OVERLAPPEDWINDOW, Scale(origin.x, scale), Scale(origin.y, scale),
                                  Scale(size.width, scale), Scale(size.height, scale), nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window) return false;
    ApplyTitleBarTheme(window);
    // The subclass now builds what the window hosts; its failure fails Open.
    return OnWindowCreated();
}

void Win32Window::Teardown() {
    // Runs before DestroyWindow so the subclass can release what it hosts while the window still
    // exists.
    OnWindowDestroyed();
    if (window_) {
        DestroyWindow(window_);
        window_ = nullptr;
    }
    if (g_liveWindows == 0) WindowClassRegistry::GetInstance().UnregisterWindowClass();
}

RECT Win32Window::ClientRect() const {
    RECT frame{};
    GetClientRect(window_, &frame);
    return frame;
}

void Win32Window::FillClientArea(HWND child) const {
    const RECT frame = ClientRect();
    MoveWindow(child, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
}

void Win32Window::AttachContent(HWND content) {
    content_ = content;
    SetParent(content, window_);
    FillClientArea(content);
    SetFocus(content);
}

// ShowWindow returns nonzero when the window was visible before the call.
bool Win32Window::ShowNormal() { return ShowWindow(window_, SW_SHOWNORMAL) != 0; }

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    switch (message) {
        case WM_DESTROY:
            // Clearing window_ first stops Teardown from destroying the window a second time.
            window_ = nullptr;
            Teardown();
            // Ends the GetMessageW loop for the main window.
            if (quitWhenClosed_) PostQuitMessage(0);
            return 0;
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            // Applies the rectangle the system suggests for the new DPI.
            SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_SIZE:
            // Keeps the content filling the client area after each resize.
            if (content_) FillClientArea(content_);
            return 0;
        case WM_ACTIVATE:
            // Gives focus back to the content on each activation message.
            if (content_) SetFocus(content_);
            return 0;
        case WM_DWMCOLORIZATIONCOLORCHANGED:
            // Re-reads the theme setting so the title bar follows a change made while the program
            // runs.
            ApplyTitleBarTheme(window);
            return 0;
        default:
            // The window's own handle, not window_: that is already cleared for
            // the messages that follow WM_DESTROY.
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

}  // namespace host

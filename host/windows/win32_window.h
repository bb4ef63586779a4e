#pragma once

// The general part of the program's top-level window: the window class is
// registered once per process, the window is created hidden and scaled for the
// DPI of its monitor, its title bar follows the user's light or dark setting,
// and one child content window always fills the client area.

#include <windows.h>

#include <string>

namespace host {

// Light or dark title bar, from the user's "AppsUseLightTheme" setting; when the
// setting cannot be read the title bar keeps the system's default look.
void ApplyTitleBarTheme(HWND window);

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

class Win32Window {
public:
    struct Point {
        unsigned int x;
        unsigned int y;
    };
    struct Size {
        unsigned int width;
        unsigned int height;
    };

    // The process-wide window class name.
    static constexpr const wchar_t* kWindowClassName = L"ZORVANTA_HOST_WINDOW";

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the (hidden) window with origin and outer size in logical pixels,
    // scaled for the monitor nearest to the origin. False when the window cannot
    // be created or OnWindowCreated fails.
    bool Open(const std::wstring& title, Point origin, Size size);
    // OnWindowDestroyed, destroys the window, and unregisters the class when no
    // window object is left.
    void Teardown();

    [[nodiscard]] RECT ClientRect() const;
    [[nodiscard]] HWND GetHandle() const { return window_; }
    [[nodiscard]] HWND content() const { return content_; }
    // Embeds a child window that fills the client area and takes the focus.
    void AttachContent(HWND content);
    // Whether destroying the window posts the quit message.
    void SetQuitWhenClosed(bool quitWhenClosed) { quitWhenClosed_ = quitWhenClosed; }
    // Shows the window in its normal state; whether it was visible before.
    bool ShowNormal();

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    virtual bool OnWindowCreated() { return true; }
    virtual void OnWindowDestroyed() {}

private:
    friend LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

    void FillClientArea(HWND child) const;

    HWND window_ = nullptr;
    HWND content_ = nullptr;
    bool quitWhenClosed_ = false;
};

// Registers the host window class on first need and unregisters it when the
// last window object is gone; kept for the life of the process.
class WindowClassRegistry {
public:
    static WindowClassRegistry& GetInstance();
    // The class name, registering the class if it is not registered.
    const wchar_t* GetWindowClass();
    void UnregisterWindowClass();

private:
    WindowClassRegistry() = default;
    bool classRegistered_ = false;
};

}  // namespace host

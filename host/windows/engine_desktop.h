/* The UI engine's desktop interface as the Windows host and its plug-ins use it.
 *
 * The engine library is a DLL beside the program. An engine instance is created
 * from a project; a view controller of a given size is then created on it and
 * owns it from then on, so destroying the view controller ends the engine, its
 * messenger, its plug-in registrars and its plug-ins. Every function is called
 * on the thread that created the engine, and every callback arrives on it. */
#ifndef ZORVANTA_ENGINE_DESKTOP_H
#define ZORVANTA_ENGINE_DESKTOP_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <windows.h>

#ifdef ZORVANTA_ENGINE_BUILDING
#define ZORVANTA_ENGINE_EXPORT __declspec(dllexport)
#else
#define ZORVANTA_ENGINE_EXPORT __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZorvantaEngine* ZorvantaEngineRef;
typedef struct ZorvantaViewController* ZorvantaViewControllerRef;
typedef struct ZorvantaView* ZorvantaViewRef;
typedef struct ZorvantaMessenger* ZorvantaMessengerRef;
typedef struct ZorvantaPluginRegistrar* ZorvantaPluginRegistrarRef;

/* What the engine is to run. The paths may be relative: the engine resolves
 * them against the program's folder. */
typedef struct {
    size_t struct_size;         /* sizeof(ZorvantaEngineProject) */
    const wchar_t* assets_path; /* the engine's asset folder */
    const wchar_t* icu_data_path;
    const wchar_t* module_path; /* the application module */
    const char* entry_point;    /* NULL or "": the module's default entry "main" */
    int entry_argument_count;
    const char** entry_arguments; /* UTF-8 texts handed to the entry */
} ZorvantaEngineProject;

typedef void (*ZorvantaVoidCallback)(void* user_data);
typedef void (*ZorvantaMessageCallback)(ZorvantaMessengerRef messenger, const uint8_t* message, size_t size, void* user_data);

/* Engine instance. NULL when the project's files cannot be used. */
ZORVANTA_ENGINE_EXPORT ZorvantaEngineRef ZorvantaEngineCreate(const ZorvantaEngineProject* project);
/* Only for an engine that no view controller owns. */
ZORVANTA_ENGINE_EXPORT bool ZorvantaEngineDestroy(ZorvantaEngineRef engine);
ZORVANTA_ENGINE_EXPORT ZorvantaMessengerRef ZorvantaEngineGetMessenger(ZorvantaEngineRef engine);
ZORVANTA_ENGINE_EXPORT void ZorvantaEngineReloadSystemFonts(ZorvantaEngineRef engine);
/* Runs the callback once, on the engine's thread, after the engine has produced
 * its next frame. */
ZORVANTA_ENGINE_EXPORT void ZorvantaEngineSetNextFrameCallback(ZorvantaEngineRef engine, ZorvantaVoidCallback callback, void* user_data);
/* The registrar of the plug-in with that name; valid while the engine runs. */
ZORVANTA_ENGINE_EXPORT ZorvantaPluginRegistrarRef ZorvantaEngineGetPluginRegistrar(ZorvantaEngineRef engine, const char* plugin_name);

/* View controller: takes ownership of the engine and starts it with a view of
 * the size in physical pixels. NULL on failure; the engine is then destroyed. */
ZORVANTA_ENGINE_EXPORT ZorvantaViewControllerRef ZorvantaViewControllerCreate(int width, int height, ZorvantaEngineRef engine);
ZORVANTA_ENGINE_EXPORT void ZorvantaViewControllerDestroy(ZorvantaViewControllerRef controller);
ZORVANTA_ENGINE_EXPORT ZorvantaEngineRef ZorvantaViewControllerGetEngine(ZorvantaViewControllerRef controller);
ZORVANTA_ENGINE_EXPORT ZorvantaViewRef ZorvantaViewControllerGetView(ZorvantaViewControllerRef controller);
ZORVANTA_ENGINE_EXPORT void ZorvantaViewControllerForceRedraw(ZorvantaViewControllerRef controller);
/* Offers a message of the top-level window to the engine. True when the engine
 * handled it, with the message result in *result. */
ZORVANTA_ENGINE_EXPORT bool ZorvantaViewControllerHandleTopLevelWindowProc(ZorvantaViewControllerRef controller, HWND hwnd, UINT message,
                                                                           WPARAM wparam, LPARAM lparam, LRESULT* result);

/* The view's child window, to be embedded in the host's window. */
ZORVANTA_ENGINE_EXPORT HWND ZorvantaViewGetHWND(ZorvantaViewRef view);

/* Message channels, for plug-ins. */
ZORVANTA_ENGINE_EXPORT ZorvantaMessengerRef ZorvantaPluginRegistrarGetMessenger(ZorvantaPluginRegistrarRef registrar);
ZORVANTA_ENGINE_EXPORT void ZorvantaMessengerSetCallback(ZorvantaMessengerRef messenger, const char* channel,
                                                         ZorvantaMessageCallback callback, void* user_data);

/* The DPI of a monitor as the engine scales for it. */
ZORVANTA_ENGINE_EXPORT UINT ZorvantaDesktopGetDpiForMonitor(HMONITOR monitor);
/* Points the engine's own output streams at the process's current standard
 * handles, after the host has given the process a console. */
ZORVANTA_ENGINE_EXPORT void ZorvantaDesktopResyncOutputStreams(void);

#ifdef __cplusplus
}
#endif

#endif

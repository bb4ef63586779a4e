#include "engine_view_controller.h"

#include <vector>

namespace host {

// Creates the engine from a project and hands it to a view controller, which then owns it. This
// object keeps the controller with its engine and view, and leaves all three null when either
// creation fails.
EngineViewController::EngineViewController(int width, int height, const EngineProject& project) {
    // These pointers point into the project's strings and form the array of UTF-8 texts the engine
    // reads.
    std::vector<const char*> arguments;
    arguments.reserve(project.entryArguments.size());
    for (const std::string& argument : project.entryArguments) arguments.push_back(argument.c_str());

    ZorvantaEngineProject description{};
    // struct_size is required to be sizeof(ZorvantaEngineProject) and is set before anything else.
    description.struct_size = sizeof(description);
    description.assets_path = project.assetsPath.c_str();
    description.icu_data_path = project.icuDataPath.c_str();
    description.module_path = project.modulePath.c_str();
    // An empty entryPoint yields "", which the engine takes as its default entry "main".
    description.entry_point = project.entryPoint.c_str();
    description.entry_argument_count = static_cast<int>(arguments.size());
    description.entry_arguments = arguments.data();

    ZorvantaEngineRef engine = ZorvantaEngineCreate(&description);
    // Without an engine, controller_, engine_ and view_ all stay null, and the destructor does
    // nothing.
    if (!engine) return;
    controller_ = ZorvantaViewControllerCreate(width, height, engine);  // owns the engine from here on
    // A failed controller creation destroys the engine itself, so nothing is left to release here.
    if (!controller_) return;
    // Both handles come from the controller now that it owns the engine.
    engine_ = ZorvantaViewControllerGetEngine(controller_);
    view_ = ZorvantaViewControllerGetView(controller_);
}

EngineViewController::~EngineViewController() {
    // Destroying the controller also ends the engine with its messenger, plug-in registrars and
    // plug-ins.
    if (controller_) ZorvantaViewControllerDestroy(controller_);
}

void EngineViewController::ForceRedraw() {
    if (controller_) ZorvantaViewControllerForceRedraw(controller_);
}

std::optional<LRESULT> EngineViewController::HandleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    // The result is nullopt both when there is no controller and when the engine declines the
    // message.
    if (controller_ && ZorvantaViewControllerHandleTopLevelWindowProc(controller_, window, message, wparam, lparam, &result)) {
        return result;
    }
    return std::nullopt;
}

}  // namespace host

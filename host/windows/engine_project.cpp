/*
 * Builds the Windows engine project by joining each data-folder name to the folder with a
 * backslash, so "data" gives L"data\\app_assets". The entry point stays empty, which selects the
 * module's default entry.
 */
#include "engine_project.h"

#include <string_view>

#include "data_folder.h"

namespace host {
namespace {

std::wstring InFolder(const std::wstring& folder, std::string_view name) {
    // Each byte is widened to one wide character, which keeps only ASCII names intact.
    return folder + L"\\" + std::wstring(name.begin(), name.end());  // the names are ASCII
}

}  // namespace

EngineProject BuildEngineProject(const std::wstring& dataFolder, std::vector<std::string> entryArguments) {
    EngineProject project;
    project.assetsPath = InFolder(dataFolder, kEngineAssetFolder);
    project.icuDataPath = InFolder(dataFolder, kIcuDataFile);
    project.modulePath = InFolder(dataFolder, kApplicationModule);
    project.entryArguments = std::move(entryArguments);
    return project;
}

}  // namespace host

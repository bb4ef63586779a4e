/*
 * Fills an engine project by joining the fixed data-folder names to the folder with "/", so "data"
 * gives "data/app_assets". The entry point is left empty and the entry arguments are moved in
 * unchanged.
 */
#include "engine_project_builder.h"

namespace host {

engine::EngineProject buildEngineProject(const std::string& dataFolder, std::vector<std::string> entryArguments) {
    engine::EngineProject p;
    p.assetsPath = dataFolder + "/" + kEngineAssetFolder;
    p.icuDataPath = dataFolder + "/" + kIcuDataFile;
    p.modulePath = dataFolder + "/" + kApplicationModule;
    p.entryPoint = "";  // the module's default entry
    p.entryArguments = std::move(entryArguments);
    return p;
}

}  // namespace host

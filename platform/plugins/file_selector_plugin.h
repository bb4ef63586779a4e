#pragma once

namespace engine {
class PluginRegistrar;
}

namespace plugins {

// Channel "zorvanta/file_selector": openFile {title, types: [{label, extensions}]}
// shows the system's open-file dialog and answers {name, bytes}, or null when the
// user cancels.
inline constexpr const char* kFileSelectorChannel = "zorvanta/file_selector";
// Larger files are refused rather than read into memory.
inline constexpr long long kMaxSelectedFileBytes = 20LL * 1024 * 1024;

void FileSelectorPluginRegister(engine::PluginRegistrar& registrar);

}  // namespace plugins

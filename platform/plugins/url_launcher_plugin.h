#pragma once

namespace engine {
class PluginRegistrar;
}

namespace plugins {

// Channel "zorvanta/url_launcher": launch {url} opens the URL with the desktop's
// default handler and answers whether it could.
inline constexpr const char* kUrlLauncherChannel = "zorvanta/url_launcher";

void UrlLauncherPluginRegister(engine::PluginRegistrar& registrar);

}  // namespace plugins

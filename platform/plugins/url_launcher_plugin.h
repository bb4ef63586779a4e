#pragma once

namespace engine {
class PluginRegistrar;
}

namespace plugins {

// Channel "zorvanta/url_launcher": launch {url} opens the URL with the desktop's
// default handler (xdg-open) and answers whether it could, from the opener's exit status.
inline constexpr const char* kUrlLauncherChannel = "zorvanta/url_launcher";

void UrlLauncherPluginRegister(engine::PluginRegistrar& registrar);

}  // namespace plugins

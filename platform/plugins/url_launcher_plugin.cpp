#include "url_launcher_plugin.h"

#include <QDesktopServices>
#include <QUrl>

#include "messenger.h"
#include "plugin_registrar.h"
#include "wire_format.h"

namespace plugins {

void UrlLauncherPluginRegister(engine::PluginRegistrar& registrar) {
    registrar.messenger().setMethodHandler(kUrlLauncherChannel, [](const std::string& method, const cloud::Value& args,
                                                                   engine::MethodResult result) {
        if (method != "launch") {
            result.notImplemented();
            return;
        }
        const QUrl url(QString::fromStdString(cloud::wire::textField(args, "url")), QUrl::StrictMode);
        result.success(cloud::Value(url.isValid() && !url.scheme().isEmpty() && QDesktopServices::openUrl(url)));
    });
}

}  // namespace plugins

#include "url_launcher_plugin.h"

#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <memory>

#include "messenger.h"
#include "plugin_registrar.h"
#include "wire_format.h"

namespace plugins {
namespace {

// The desktop's opener. It answers through its exit status: 0 when a handler took the
// URL, another status when there is none or it failed to start.
constexpr const char* kOpener = "xdg-open";
// Some openers run the handler in the foreground and return only when it closes; one
// still running after this long has started its handler.
constexpr int kStillRunningMs = 5000;

// Runs the opener on `url` and answers once, from how it ended.
void openWithDesktop(const QUrl& url, engine::MethodResult result) {
    auto* opener = new QProcess;
    auto answered = std::make_shared<bool>(false);
    auto answer = [result, answered](bool opened) {
        if (*answered) return;
        *answered = true;
        result.success(cloud::Value(opened));
    };
    QObject::connect(opener, &QProcess::finished, opener, [opener, answer](int exitCode, QProcess::ExitStatus status) {
        answer(status == QProcess::NormalExit && exitCode == 0);
        opener->deleteLater();
    });
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, answer](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;  // the other errors end in finished
        answer(false);
        opener->deleteLater();
    });
    QTimer::singleShot(kStillRunningMs, opener, [answer] { answer(true); });
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->start(QString::fromLatin1(kOpener), {url.toString(QUrl::FullyEncoded)});
}

}  // namespace

void UrlLauncherPluginRegister(engine::PluginRegistrar& registrar) {
    registrar.messenger().setMethodHandler(
        kUrlLauncherChannel, [](const std::string& method, const cloud::Value& args, engine::MethodResult result) {
            if (method != "launch") {
                result.notImplemented();
                return;
            }
            const QUrl url(QString::fromStdString(cloud::wire::textField(args, "url")), QUrl::StrictMode);
            if (!url.isValid() || url.scheme().isEmpty()) {
                result.success(cloud::Value(false));
                return;
            }
            openWithDesktop(url, std::move(result));
        });
}

}  // namespace plugins

/*
 * Answers openFile on the file selector channel with a non-modal QFileDialog that allows picking
 * one existing file. The handler builds the dialog's name filter from the requested types, then
 * answers later from the dialog's signals. A chosen file is size-checked and read whole by
 * answerWithFile; a cancel answers with an empty Value. Any other method gets notImplemented.
 */
#include "file_selector_plugin.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include "engine_view.h"
#include "error.h"
#include "messenger.h"
#include "plugin_registrar.h"
#include "wire_format.h"

namespace plugins {
namespace {

// Each type becomes one "label (*.ext ...)" entry, and entries are joined by ";;", the separator
// QFileDialog splits filters on. For example, {label: "Images", extensions: ["png", "jpg"]} gives
// "Images (*.png *.jpg)". Non-text extensions are skipped, and a types value that is not an array
// gives an empty string.
QString nameFilters(const cloud::Value& types) {
    QStringList filters;
    if (types.isArray()) {
        for (const auto& t : types.asArray()) {
            QStringList patterns;
            for (const auto& ext : cloud::wire::field(t, "extensions").asArray())
                if (ext.isText()) patterns << "*." + QString::fromStdString(ext.asText());
            filters << QString::fromStdString(cloud::wire::textField(t, "label")) + " (" + patterns.join(' ') + ")";
        }
    }
    return filters.join(";;");
}

void answerWithFile(const QString& path, const engine::MethodResult& result) {
    QFile f(path);
    // The size is checked before the file is opened, so a file larger than kMaxSelectedFileBytes
    // is refused without reading any of it.
    if (f.size() > kMaxSelectedFileBytes) {
        result.error(cloud::code::kInvalidArgument, "The file is larger than 20 MB");
        return;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        result.error(cloud::code::kUnavailable, "The file cannot be read: " + f.errorString().toStdString());
        return;
    }
    const QByteArray bytes = f.readAll();
    // Only the file name is returned, without its directory, together with the whole contents as
    // bytes.
    result.success(cloud::Value(cloud::Map{{"name", cloud::Value(QFileInfo(path).fileName().toStdString())},
                                           {"bytes", cloud::Value(cloud::Bytes{bytes.toStdString()})}}));
}

}  // namespace

void FileSelectorPluginRegister(engine::PluginRegistrar& registrar) {
    // A QPointer, so that if the view is destroyed before a call, the dialog gets a null parent
    // instead of a dangling one.
    QPointer<QWidget> parent = &registrar.view();
    registrar.messenger().setMethodHandler(
        kFileSelectorChannel, [parent](const std::string& method, const cloud::Value& args, engine::MethodResult result) {
            if (method != "openFile") {
                result.notImplemented();
                return;
            }
            const cloud::Value* title = args.isMap() ? args.asMap().find("title") : nullptr;
            const cloud::Value* types = args.isMap() ? args.asMap().find("types") : nullptr;
            // Non-blocking: the window keeps drawing while the dialog is up.
            auto* dialog = new QFileDialog(parent, title && title->isText() ? QString::fromStdString(title->asText()) : QString());
            // WA_DeleteOnClose frees the dialog once it closes. Both connections use the dialog as
            // their context, so they are removed along with it.
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setFileMode(QFileDialog::ExistingFile);
            // With no types the dialog keeps its default filter. A present but non-array types
            // sets an empty filter string.
            if (types) dialog->setNameFilter(nameFilters(*types));
            QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [result](const QString& path) { answerWithFile(path, result); });
            QObject::connect(dialog, &QFileDialog::rejected, dialog, [result] { result.success(cloud::Value()); });
            dialog->open();
        });
}

}  // namespace plugins

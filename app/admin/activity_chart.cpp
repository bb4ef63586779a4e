#include "admin/activity_chart.h"

#include <QCoreApplication>
#include <QLibrary>

namespace app {

ActivityChartEntry activityChartEntry(QString& whyNot) {
    struct Loaded {
        ActivityChartEntry entry = nullptr;
        QString whyNot;
    };
    static const Loaded loaded = [] {
        // Only from the program's own folder, never from a path a setting could name.
        QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/" ZORVANTA_ACTIVITY_CHART_MODULE));
        // Never unloaded: charts made by its code may live until the process ends.
        library.setLoadHints(QLibrary::PreventUnloadHint);
        auto entry = reinterpret_cast<ActivityChartEntry>(library.resolve(kActivityChartEntry));
        return entry ? Loaded{entry, {}} : Loaded{nullptr, library.errorString()};
    }();
    whyNot = loaded.whyNot;
    return loaded.entry;
}

}  // namespace app

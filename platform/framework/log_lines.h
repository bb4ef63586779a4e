#pragma once

// One logging category per layer (zorvanta.framework, zorvanta.clients, zorvanta.app),
// so that QT_LOGGING_RULES can quiet or raise a layer. Their lines print as the bare
// message, the way the program has always printed them; Qt's default pattern would put
// the category in front.

#include <QLoggingCategory>

#include <cstring>

namespace fw {

inline const QLoggingCategory& lcFramework() {
    static const QLoggingCategory category("zorvanta.framework");
    return category;
}

// Installs, once, a message handler that hands the zorvanta.* categories' lines on as
// uncategorised ones; every other line reaches the handler before it unchanged.
inline void printOwnLinesBare() {
    static QtMessageHandler previous = nullptr;
    static const bool installed = [] {
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (!previous) return;
            if (context.category && std::strncmp(context.category, "zorvanta.", 9) == 0)
                previous(type, QMessageLogContext(context.file, context.line, context.function, "default"), message);
            else
                previous(type, context, message);
        });
        return true;
    }();
    (void)installed;
}

}  // namespace fw

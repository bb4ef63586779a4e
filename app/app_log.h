#pragma once

// The module's logging category (see log_lines.h): the lines the pages write to the
// debug console.

#include <QLoggingCategory>

namespace app {

inline const QLoggingCategory& lcApp() {
    static const QLoggingCategory category("zorvanta.app");
    return category;
}

}  // namespace app

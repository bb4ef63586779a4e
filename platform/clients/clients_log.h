#pragma once

// The clients' logging category (see log_lines.h).

#include <QLoggingCategory>

namespace clients {

inline const QLoggingCategory& lcClients() {
    static const QLoggingCategory category("zorvanta.clients");
    return category;
}

}  // namespace clients

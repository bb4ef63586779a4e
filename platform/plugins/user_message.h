#pragma once

#include "auth_service.h"
#include "value.h"

namespace plugins {

// An account as it crosses the channel: {uid, email}.
inline cloud::Value userValue(const cloud::AuthUser& user) {
    return cloud::Value(cloud::Map{{"uid", cloud::Value(user.uid)}, {"email", cloud::Value(user.email)}});
}

}  // namespace plugins

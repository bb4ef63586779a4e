/*
 * Reads one keyed value of a document for display: a number, a text or a count, each falling back
 * when the key is missing or holds another kind.
 */
#include "admin/card_values.h"

namespace app::admin {

double numberOr(const cloud::Map& data, const char* key, double fallback) {
    const cloud::Value* v = data.find(key);
    return v && v->isNumber() ? v->asNumber() : fallback;
}

QString textOr(const cloud::Map& data, const char* key, const char* fallback) {
    const cloud::Value* v = data.find(key);
    return v && v->isText() ? QString::fromStdString(v->asText()) : QString::fromUtf8(fallback);
}

std::int64_t countOf(const cloud::Map& entry, const char* key) {
    const cloud::Value* v = entry.find(key);
    if (!v || !v->isNumber()) return 0;
    // The cast truncates toward zero, so a count stored as 3.9 reads as 3.
    return v->isInteger() ? v->asInteger() : static_cast<std::int64_t>(v->asDouble());
}

}  // namespace app::admin

#pragma once

// Display reading for the dashboard's cards: a card shows what it can of a document with
// an odd value, each odd value showing as its default. The approvals read the stored
// document strictly and refuse such a document.

#include <QString>

#include <cstdint>

#include "value.h"

namespace app::admin {

double numberOr(const cloud::Map& data, const char* key, double fallback = 0.0);
QString textOr(const cloud::Map& data, const char* key, const char* fallback);
// A count stored as a whole number or, from older writers, as a double.
std::int64_t countOf(const cloud::Map& entry, const char* key);

}  // namespace app::admin

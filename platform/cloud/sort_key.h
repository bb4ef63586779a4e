#pragma once

// An order-preserving byte form of a value: comparing two keys byte by byte gives
// the same answer as compareValues. Index rows hold these keys, truncated to a
// bounded length; truncation keeps the order weakly, so the index narrows the
// candidates and the exact comparison decides.

#include <cstddef>
#include <string>

#include "value.h"

namespace cloud {

inline constexpr std::size_t kIndexKeyLimit = 256;

std::string sortKey(const Value& value, std::size_t limit = kIndexKeyLimit);

// The bounds of one type's keys: every key of a value of the same rank as `sample`
// lies in [typeLowerBound, typeUpperBound).
std::string typeLowerBound(const Value& sample);
std::string typeUpperBound(const Value& sample);

}  // namespace cloud

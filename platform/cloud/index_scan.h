#pragma once

// How a query's candidates are read from a store's index of order-preserving keys:
// one field's key range, and whether the rows arrive in the query's first ordering.
// Shared by the backends so that both read the same candidates; query_match decides.

#include <optional>
#include <string>

#include "document.h"

namespace cloud {

struct IndexScan {
    std::string field;
    std::string lower;  // inclusive
    std::string upper;  // exclusive
    bool descending = false;
    bool followsFirstOrder = false;  // rows arrive in the order of the query's first ordering
};

// The index range for the query's first equality filter, else its first filter, else
// its first ordering; nullopt when the whole collection must be read.
std::optional<IndexScan> planScan(const Query& query);

// The keys of exactly the values that match the filter (its field and the range), or
// nullopt when the filter's value has a cut key, which bounds only loosely.
std::optional<IndexScan> exactFilterRange(const Filter& filter);

// The smallest key that sorts after `key`: [key, justAbove(key)) holds `key` alone.
std::string justAbove(std::string key);

}  // namespace cloud

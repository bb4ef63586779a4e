/*
 * Picks one field's key range for a query from the order-preserving sortKey of a filter value: an
 * equality filter first, else the first filter, else the first ordering. It also marks whether the
 * rows arrive in the query's first ordering.
 */
#include "index_scan.h"

#include "sort_key.h"

namespace cloud {

// Appending a NUL gives the least greater string: for "ab", "ab\0" sorts above "ab" and at or
// below every longer key starting with "ab".
std::string justAbove(std::string key) {
    key.push_back('\0');
    return key;
}

namespace {

IndexScan scanForFilter(const Filter& f) {
    const std::string key = sortKey(f.value);
    // A whole key is never a prefix of another value's key, so the rows equal to it
    // are exactly [key, justAbove(key)). A truncated key only bounds loosely.
    const bool whole = key.size() < kIndexKeyLimit;
    switch (f.op) {
        case Filter::Op::Equal:
            return {f.field, key, justAbove(key)};
        case Filter::Op::Greater:
            return {f.field, whole ? justAbove(key) : key, typeUpperBound(f.value)};
        case Filter::Op::GreaterOrEqual:
            return {f.field, key, typeUpperBound(f.value)};
        case Filter::Op::Less:
            // With a cut key the upper end rises to justAbove, so values sharing the cut prefix
            // are still read and left for matching to judge.
            return {f.field, typeLowerBound(f.value), whole ? key : justAbove(key)};
        case Filter::Op::LessOrEqual:
            return {f.field, typeLowerBound(f.value), justAbove(key)};
    }
    return {};
}

}  // namespace

std::optional<IndexScan> exactFilterRange(const Filter& filter) {
    if (sortKey(filter.value).size() >= kIndexKeyLimit) return std::nullopt;
    return scanForFilter(filter);
}

std::optional<IndexScan> planScan(const Query& q) {
    std::optional<IndexScan> scan;
    for (const auto& f : q.filters)
        if (f.op == Filter::Op::Equal) {
            scan = scanForFilter(f);
            break;
        }
    if (!scan && !q.filters.empty()) scan = scanForFilter(q.filters.front());
    if (!scan && !q.orderBy.empty()) scan = IndexScan{q.orderBy.front().field, std::string(), std::string(1, '\xff')};
    // The direction is copied only when the scanned field is the first ordering's field; otherwise
    // both flags stay false.
    if (scan && !q.orderBy.empty() && q.orderBy.front().field == scan->field) {
        scan->descending = q.orderBy.front().descending;
        scan->followsFirstOrder = true;
    }
    return scan;
}

}  // namespace cloud

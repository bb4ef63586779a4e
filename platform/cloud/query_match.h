#pragma once

// The exact meaning of a query, evaluated on decoded documents. Backends may use
// indexes to find candidates; these functions decide.

#include <vector>

#include "database.h"
#include "document.h"
#include "iso_time.h"

namespace cloud {

// A document without the key never matches; a range filter matches only values of
// the filter value's type (numbers match numbers, integers and doubles alike).
bool matchesFilter(const Filter& filter, const Map& data);
bool matchesFilters(const Query& query, const Map& data);
// A query ordered by a key holds only documents that have the key.
bool hasOrderKeys(const Query& query, const Map& data);

// Whether `a` comes before `b` in the query's order; both must hold the order keys.
bool sortsBefore(const Query& query, const DocumentSnapshot& a, const DocumentSnapshot& b);

// Sorts by the query's keys, then by document id in the last key's direction, and
// applies the limit.
void orderAndLimit(const Query& query, std::vector<DocumentSnapshot>& documents);

void validateQuery(const Query& query);

// The place of a document in the query's order, to continue after it.
Cursor cursorAt(const Query& query, const DocumentSnapshot& document);
// Throws invalid-argument unless the cursor holds one value per ordering.
void validateCursor(const Query& query, const Cursor& cursor);
// Whether a document (which holds the order keys) comes after the cursor.
bool comesAfter(const Query& query, const Map& data, const std::string& id, const Cursor& cursor);

// Counts a matching document into `result` and adds its `sumFields`.
void addToAggregate(AggregateResult& result, const std::vector<std::string>& sumFields, const Map& data);
// Counts a matching document into `tally` by its value of the rule's field (null when
// it has none); only the list's last element is looked at.
// `offsets` serves the local times of one scan.
void addToTally(LastEntryTally& tally, const LastEntryRule& rule, const Value* field, LocalOffsets& offsets);

}  // namespace cloud

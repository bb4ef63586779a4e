#pragma once

// How paths, snapshots, queries and writes travel as values over a message
// channel, in both directions. Decoding checks every field: a malformed message
// fails with invalid-argument.

#include "database.h"
#include "document.h"
#include "query_changes.h"

namespace cloud::wire {

Value fromPath(const DocumentPath& path);
DocumentPath toPath(const Value& value);

Value fromSnapshot(const DocumentSnapshot& snapshot);
DocumentSnapshot toSnapshot(const Value& value);

Value fromQuery(const Query& query);
Query toQuery(const Value& value);

Value fromQueryResult(const QueryResult& result);
QueryResult toQueryResult(const Value& value);

Value fromCursor(const Cursor& cursor);
Cursor toCursor(const Value& value);

Value fromAggregateResult(const AggregateResult& result);
AggregateResult toAggregateResult(const Value& value);

Value fromLastEntryRule(const LastEntryRule& rule);
LastEntryRule toLastEntryRule(const Value& value);
Value fromLastEntryTally(const LastEntryTally& tally);
LastEntryTally toLastEntryTally(const Value& value);

Value fromQueryChanges(const QueryChanges& changes);
QueryChanges toQueryChanges(const Value& value);

Value fromWrites(const std::vector<Write>& writes);
std::vector<Write> toWrites(const Value& value);

Value fromReads(const std::vector<ReadVersion>& reads);
std::vector<ReadVersion> toReads(const Value& value);

// A field of a message map: throws invalid-argument when absent or of another type.
const Value& field(const Value& message, const char* key);
const std::string& textField(const Value& message, const char* key);

}  // namespace cloud::wire

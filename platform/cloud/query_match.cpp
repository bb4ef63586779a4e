/*
 * Evaluates query filters, ordering, cursors and aggregates against document field maps. Filters,
 * sortsBefore and comesAfter all compare through compareValues. orderAndLimit sorts with
 * sortsBefore, and comesAfter tests a document against a Cursor that cursorAt builds from the same
 * orderBy list, with the document id as the final tie-break in both. sortsBefore and comesAfter
 * dereference their field lookups unchecked, so the documents given to them must hold every
 * ordering field, which is what hasOrderKeys tests.
 */
#include "query_match.h"

#include <algorithm>

#include "error.h"
#include "iso_time.h"

namespace cloud {

bool matchesFilter(const Filter& filter, const Map& data) {
    const Value* v = data.find(filter.field);
    if (!v) return false;
    // Except for equality, a value of a different type rank never matches, so Less against a
    // number fails on a text field; equality relies on compareValues alone.
    if (filter.op != Filter::Op::Equal && typeRank(*v) != typeRank(filter.value)) return false;
    const auto c = compareValues(*v, filter.value);
    switch (filter.op) {
        case Filter::Op::Equal:
            return c == 0;
        case Filter::Op::Less:
            return c < 0;
        case Filter::Op::LessOrEqual:
            return c <= 0;
        case Filter::Op::Greater:
            return c > 0;
        case Filter::Op::GreaterOrEqual:
            return c >= 0;
    }
    return false;
}

bool matchesFilters(const Query& query, const Map& data) {
    return std::all_of(query.filters.begin(), query.filters.end(), [&](const Filter& f) { return matchesFilter(f, data); });
}

bool hasOrderKeys(const Query& query, const Map& data) {
    return std::all_of(query.orderBy.begin(), query.orderBy.end(), [&](const OrderBy& o) { return data.contains(o.field); });
}

bool sortsBefore(const Query& query, const DocumentSnapshot& a, const DocumentSnapshot& b) {
    for (const auto& o : query.orderBy) {
        const auto c = compareValues(*a.data.find(o.field), *b.data.find(o.field));
        if (c != 0) return o.descending ? c > 0 : c < 0;
    }
    // With no orderBy, ids sort ascending; otherwise the id tie-break follows the direction of the
    // last ordering.
    const bool idDescending = !query.orderBy.empty() && query.orderBy.back().descending;
    return idDescending ? a.path.id > b.path.id : a.path.id < b.path.id;
}

void orderAndLimit(const Query& query, std::vector<DocumentSnapshot>& documents) {
    auto before = [&](const DocumentSnapshot& a, const DocumentSnapshot& b) { return sortsBefore(query, a, b); };
    // Below the count, only the first limit elements get sorted and the tail is cut; for example,
    // a limit of 3 over 10 documents sorts 3.
    if (query.limit && *query.limit < documents.size()) {
        std::partial_sort(documents.begin(), documents.begin() + static_cast<std::ptrdiff_t>(*query.limit), documents.end(), before);
        documents.resize(*query.limit);
    } else {
        std::sort(documents.begin(), documents.end(), before);
    }
}

void validateQuery(const Query& query) {
    validateSegment(query.collection, "collection name");
    for (const auto& f : query.filters) {
        if (f.field.empty()) throw Error(code::kInvalidArgument, "A filter needs a field name");
        if (f.value.isMarker()) throw Error(code::kInvalidArgument, "A filter cannot compare with a write marker");
    }
    for (const auto& o : query.orderBy)
        if (o.field.empty()) throw Error(code::kInvalidArgument, "An ordering needs a field name");
}

}  // namespace cloud

namespace cloud {

Cursor cursorAt(const Query& query, const DocumentSnapshot& document) {
    Cursor c;
    c.id = document.id();
    for (const auto& o : query.orderBy) {
        const Value* v = document.data.find(o.field);
        if (!v) throw Error(code::kInvalidArgument, "A cursor needs the document's value of " + o.field);
        c.values.push_back(*v);
    }
    return c;
}

void validateCursor(const Query& query, const Cursor& cursor) {
    if (cursor.values.size() != query.orderBy.size())
        throw Error(code::kInvalidArgument, "A cursor needs one value per ordering of the query");
    validateSegment(cursor.id, "document id");
}

bool comesAfter(const Query& query, const Map& data, const std::string& id, const Cursor& cursor) {
    for (std::size_t i = 0; i < query.orderBy.size(); ++i) {
        // This mirrors sortsBefore: on a descending field a smaller value comes later. A document
        // equal to the cursor on every value comes after it only when its id is past cursor.id, so
        // the cursor's own document is excluded.
        const auto c = compareValues(*data.find(query.orderBy[i].field), cursor.values[i]);
        if (c != 0) return query.orderBy[i].descending ? c < 0 : c > 0;
    }
    const bool idDescending = !query.orderBy.empty() && query.orderBy.back().descending;
    return idDescending ? id < cursor.id : id > cursor.id;
}

void addToAggregate(AggregateResult& result, const std::vector<std::string>& sumFields, const Map& data) {
    ++result.count;
    for (std::size_t i = 0; i < sumFields.size(); ++i) {
        const Value* v = data.find(sumFields[i]);
        // Missing and null fields still raise count but add to no sum. sums is indexed in step
        // with sumFields, so it needs at least as many entries.
        if (!v || v->isNull()) continue;
        FieldSum& s = result.sums[i];
        if (v->isNumber()) {
            s.total += v->asNumber();
            ++s.numbers;
        } else {
            ++s.others;
        }
    }
}

void addToTally(LastEntryTally& tally, const LastEntryRule& rule, const Value* field, LocalOffsets& offsets) {
    if (!field || field->isNull()) return;
    if (!field->isArray()) {
        ++tally.others;
        return;
    }
    const Array& entries = field->asArray();
    // Only the last array entry is inspected; an empty array, or a last entry without rule.key,
    // counts nowhere.
    if (entries.empty()) return;
    if (!entries.back().isMap()) {
        ++tally.others;
        return;
    }
    const Value* stamp = entries.back().asMap().find(rule.key);
    if (!stamp) return;
    // Non-text stamps and unparsable text both count as others; a parsed time counts as later only
    // when strictly after rule.afterMicros.
    const std::optional<std::int64_t> time = stamp->isText() ? parseIsoMicros(stamp->asText(), &offsets) : std::nullopt;
    if (!time)
        ++tally.others;
    else if (*time > rule.afterMicros)
        ++tally.later;
}

}  // namespace cloud

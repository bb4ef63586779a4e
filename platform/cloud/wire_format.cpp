/*
 * Converts the database's request and result types to and from Value trees that can cross a
 * message channel. Each from* function builds a map with fixed keys, or an array of such maps,
 * turning enums into text names such as "==" or "update" and paths into their text form. The
 * matching to* function looks each key up with field, textField or arrayField, checks each value's
 * type, and rebuilds the object. A missing key, wrong type or unknown name throws invalid-argument
 * through malformed, so a decoder throws rather than returning a partly filled object.
 */
#include "wire_format.h"

#include "error.h"

namespace cloud::wire {
namespace {

// Every decoding failure goes through here, giving one error code and a common message prefix.
[[noreturn]] void malformed(const std::string& what) { throw Error(code::kInvalidArgument, "Malformed message: " + what); }

// Does the same lookup as field, plus a list check; the returned reference points into the
// message, which must outlive it.
const Array& arrayField(const Value& m, const char* key) {
    const Value& v = field(m, key);
    if (!v.isArray()) malformed(std::string(key) + " is not a list");
    return v.asArray();
}

// These symbols are the operator names on the wire, and toOp matches against this same function,
// so the two stay in step. "?" is reached only for a value outside the five enumerators.
const char* opName(Filter::Op op) {
    switch (op) {
        case Filter::Op::Equal:
            return "==";
        case Filter::Op::Less:
            return "<";
        case Filter::Op::LessOrEqual:
            return "<=";
        case Filter::Op::Greater:
            return ">";
        case Filter::Op::GreaterOrEqual:
            return ">=";
    }
    return "?";
}

// Searches the five operators in turn; for example, "<=" matches LessOrEqual, and a name such as
// "!=" throws.
Filter::Op toOp(const std::string& name) {
    for (auto op : {Filter::Op::Equal, Filter::Op::Less, Filter::Op::LessOrEqual, Filter::Op::Greater, Filter::Op::GreaterOrEqual})
        if (name == opName(op)) return op;
    malformed("unknown filter operator " + name);
}

const char* kindName(Write::Kind k) {
    switch (k) {
        case Write::Kind::Set:
            return "set";
        case Write::Kind::Update:
            return "update";
        case Write::Kind::Delete:
            return "delete";
    }
    return "?";
}

}  // namespace

// Checks the map type before the key, so a non-map message fails as "not a map" rather than with a
// missing key.
const Value& field(const Value& message, const char* key) {
    if (!message.isMap()) malformed("not a map");
    const Value* v = message.asMap().find(key);
    if (!v) malformed(std::string("no ") + key);
    return *v;
}

const std::string& textField(const Value& message, const char* key) {
    const Value& v = field(message, key);
    if (!v.isText()) malformed(std::string(key) + " is not text");
    return v.asText();
}

Value fromPath(const DocumentPath& path) { return Value(path.toString()); }

// Only the type is checked here; the text's syntax is left to DocumentPath::parse.
DocumentPath toPath(const Value& value) {
    if (!value.isText()) malformed("a path is not text");
    return DocumentPath::parse(value.asText());
}

Value fromSnapshot(const DocumentSnapshot& s) {
    return Value(Map{{"path", fromPath(s.path)}, {"exists", Value(s.exists)}, {"data", Value(s.data)}, {"version", Value(s.version)}});
}

// All four keys are looked up before any type is checked, so an absent key is reported by name
// ("no exists") ahead of a type mismatch, which only says "snapshot fields".
DocumentSnapshot toSnapshot(const Value& v) {
    DocumentSnapshot s;
    s.path = toPath(field(v, "path"));
    const Value& exists = field(v, "exists");
    const Value& data = field(v, "data");
    const Value& version = field(v, "version");
    if (!exists.isBool() || !data.isMap() || !version.isInteger()) malformed("snapshot fields");
    s.exists = exists.asBool();
    s.data = data.asMap();
    s.version = version.asInteger();
    return s;
}

// A missing limit is sent as null rather than left out, because toQuery looks "limit" up with
// field, which throws when the key is absent.
Value fromQuery(const Query& q) {
    Array filters, order;
    for (const auto& f : q.filters) filters.emplace_back(Map{{"field", Value(f.field)}, {"op", Value(opName(f.op))}, {"value", f.value}});
    for (const auto& o : q.orderBy) order.emplace_back(Map{{"field", Value(o.field)}, {"descending", Value(o.descending)}});
    return Value(Map{{"collection", Value(q.collection)},
                     {"filters", Value(std::move(filters))},
                     {"orderBy", Value(std::move(order))},
                     {"limit", q.limit ? Value(static_cast<std::int64_t>(*q.limit)) : Value()}});
}

// Filters and orderings are added again with where and order in list order, so the rebuilt query
// keeps the sender's order for both.
Query toQuery(const Value& v) {
    Query q(textField(v, "collection"));
    for (const auto& f : arrayField(v, "filters")) q.where(textField(f, "field"), toOp(textField(f, "op")), field(f, "value"));
    for (const auto& o : arrayField(v, "orderBy")) {
        const Value& d = field(o, "descending");
        if (!d.isBool()) malformed("descending is not a bool");
        q.order(textField(o, "field"), d.asBool());
    }
    const Value& limit = field(v, "limit");
    if (limit.isInteger()) {
        // This is checked before the cast, because -1 would otherwise wrap to the largest size_t.
        if (limit.asInteger() < 0) malformed("negative limit");
        q.take(static_cast<std::size_t>(limit.asInteger()));
    } else if (!limit.isNull()) {
        malformed("limit is not a number");
    }
    return q;
}

Value fromQueryResult(const QueryResult& r) {
    Array docs;
    docs.reserve(r.documents.size());
    for (const auto& d : r.documents) docs.push_back(fromSnapshot(d));
    return Value(Map{{"documents", Value(std::move(docs))}});
}

QueryResult toQueryResult(const Value& v) {
    QueryResult r;
    for (const auto& d : arrayField(v, "documents")) r.documents.push_back(toSnapshot(d));
    return r;
}

Value fromCursor(const Cursor& c) { return Value(Map{{"values", Value(Array(c.values))}, {"id", Value(c.id)}}); }

// Braced initialisation is evaluated left to right, so the values list is checked before the id is
// read.
Cursor toCursor(const Value& v) {
    const Array& values = arrayField(v, "values");
    return Cursor{Array(values.begin(), values.end()), textField(v, "id")};
}

Value fromAggregateResult(const AggregateResult& r) {
    Array sums;
    for (const auto& s : r.sums)
        sums.emplace_back(Map{{"total", Value(s.total)}, {"numbers", Value(s.numbers)}, {"others", Value(s.others)}});
    return Value(Map{{"count", Value(r.count)}, {"sums", Value(std::move(sums))}});
}

// The count is checked and stored before any sum is read, and each sum's three fields are all
// looked up before their types are checked together.
AggregateResult toAggregateResult(const Value& v) {
    AggregateResult r;
    const Value& count = field(v, "count");
    if (!count.isInteger()) malformed("count is not an integer");
    r.count = count.asInteger();
    for (const auto& s : arrayField(v, "sums")) {
        const Value& total = field(s, "total");
        const Value& numbers = field(s, "numbers");
        const Value& others = field(s, "others");
        if (!total.isDouble() || !numbers.isInteger() || !others.isInteger()) malformed("sum fields");
        r.sums.push_back({total.asDouble(), numbers.asInteger(), others.asInteger()});
    }
    return r;
}

// The rule's afterMicros travels under the key "after".
Value fromLastEntryRule(const LastEntryRule& r) {
    return Value(Map{{"field", Value(r.field)}, {"key", Value(r.key)}, {"after", Value(r.afterMicros)}});
}

// "after" is type-checked first; the two text fields are then read in braced-initialiser order,
// field before key.
LastEntryRule toLastEntryRule(const Value& v) {
    const Value& after = field(v, "after");
    if (!after.isInteger()) malformed("after is not an integer");
    return LastEntryRule{textField(v, "field"), textField(v, "key"), after.asInteger()};
}

Value fromLastEntryTally(const LastEntryTally& t) { return Value(Map{{"later", Value(t.later)}, {"others", Value(t.others)}}); }

LastEntryTally toLastEntryTally(const Value& v) {
    const Value& later = field(v, "later");
    const Value& others = field(v, "others");
    if (!later.isInteger() || !others.isInteger()) malformed("tally fields");
    return LastEntryTally{later.asInteger(), others.asInteger()};
}

namespace {
const char* changeName(DocumentChange::Type t) {
    switch (t) {
        case DocumentChange::Type::Added:
            return "added";
        case DocumentChange::Type::Modified:
            return "modified";
        case DocumentChange::Type::Removed:
            return "removed";
    }
    return "?";
}
}  // namespace

Value fromQueryChanges(const QueryChanges& c) {
    Array changes;
    changes.reserve(c.changes.size());
    for (const auto& d : c.changes) changes.emplace_back(Map{{"type", Value(changeName(d.type))}, {"document", fromSnapshot(d.document)}});
    return Value(Map{{"initial", Value(c.initial)}, {"changes", Value(std::move(changes))}});
}

// Each change type is matched back from the names changeName gives; an unknown name throws before
// that change's document is read.
QueryChanges toQueryChanges(const Value& v) {
    QueryChanges c;
    const Value& initial = field(v, "initial");
    if (!initial.isBool()) malformed("initial is not a bool");
    c.initial = initial.asBool();
    const Array& changes = arrayField(v, "changes");
    c.changes.reserve(changes.size());
    for (const auto& d : changes) {
        const std::string& type = textField(d, "type");
        DocumentChange change;
        if (type == "added")
            change.type = DocumentChange::Type::Added;
        else if (type == "modified")
            change.type = DocumentChange::Type::Modified;
        else if (type == "removed")
            change.type = DocumentChange::Type::Removed;
        else
            malformed("unknown change type " + type);
        change.document = toSnapshot(field(d, "document"));
        c.changes.push_back(std::move(change));
    }
    return c;
}

// Every write carries a data map, even a delete, whose data toWrites reads but does not use.
Value fromWrites(const std::vector<Write>& writes) {
    Array out;
    for (const auto& w : writes)
        out.emplace_back(Map{{"kind", Value(kindName(w.kind))}, {"path", fromPath(w.path)}, {"data", Value(w.data)}});
    return Value(std::move(out));
}

// Kind, data and path are all read and checked before the kind is dispatched, so a write with an
// unknown kind still fails first on a missing or non-map data field.
std::vector<Write> toWrites(const Value& v) {
    if (!v.isArray()) malformed("writes are not a list");
    std::vector<Write> out;
    for (const auto& w : v.asArray()) {
        const std::string& kind = textField(w, "kind");
        const Value& data = field(w, "data");
        if (!data.isMap()) malformed("write data is not a map");
        DocumentPath path = toPath(field(w, "path"));
        if (kind == "set")
            out.push_back(Write::set(std::move(path), data.asMap()));
        else if (kind == "update")
            out.push_back(Write::update(std::move(path), data.asMap()));
        else if (kind == "delete")
            out.push_back(Write::remove(std::move(path)));
        else
            malformed("unknown write kind " + kind);
    }
    return out;
}

Value fromReads(const std::vector<ReadVersion>& reads) {
    Array out;
    for (const auto& r : reads) out.emplace_back(Map{{"path", fromPath(r.path)}, {"version", Value(r.version)}});
    return Value(std::move(out));
}

// The version's type is checked before the path is parsed.
std::vector<ReadVersion> toReads(const Value& v) {
    if (!v.isArray()) malformed("reads are not a list");
    std::vector<ReadVersion> out;
    for (const auto& r : v.asArray()) {
        const Value& version = field(r, "version");
        if (!version.isInteger()) malformed("version is not an integer");
        out.push_back({toPath(field(r, "path")), version.asInteger()});
    }
    return out;
}

}  // namespace cloud::wire

/*
 * Reads encoded values byte by byte for the store's scans. Skipper steps over a value by its tag,
 * and Comparer checks an encoded value against a decoded Value while stepping over it. The public
 * functions walk a top-level map, which starts at its entry count with no tag, and decode only the
 * slices they need. Each scan steps over every value it passes, so bad bytes further on still
 * throw, except in decodeLeadingFields, which stops early. Where the bytes cannot settle equality,
 * Comparer answers Unsure and equalsAt decodes instead.
 */
#include "encoded_fields.h"

#include <algorithm>
#include <cstring>

#include "codec_reader.h"
#include "error.h"
#include "sort_key.h"
#include "value_codec.h"

namespace cloud {
namespace {

using namespace codec;

// Steps over encoded values without building them.
class Skipper : public codec::Reader {
public:
    using codec::Reader::Reader;

    // Each tag's payload is consumed: a varint for integers and timestamps, 8 bytes for a double,
    // a length then bytes for text, a count then values for arrays, and length-prefixed keys with
    // values for maps. Depth is checked first, so nesting past kMaxDepth throws instead of
    // recursing further.
    void skipValue(int depth) {
        if (depth > kMaxDepth) malformed("nested too deeply");
        switch (byte()) {
            case kNull:
            case kFalse:
            case kTrue:
            case kServerTimestamp:
                return;
            case kInteger:
            case kTimestamp:
                varint();
                return;
            case kDouble:
                take(8);
                return;
            case kText:
            case kBytes:
                take(varint());
                return;
            case kArray:
            case kArrayUnion:
                for (std::uint64_t n = count(); n > 0; --n) skipValue(depth + 1);
                return;
            case kMap:
                for (std::uint64_t n = count(); n > 0; --n) {
                    take(varint());
                    skipValue(depth + 1);
                }
                return;
            default:
                malformed("unknown tag");
        }
    }
};

enum class Match { Equal, Unequal, Unsure };

// Compares one encoded value with a decoded one while stepping over it, so a stored
// element that differs early costs little. Unsure where the bytes alone cannot tell the
// equality that decoding would give (a map's key written twice, a marker): the caller
// decodes then.
class Comparer : public Skipper {
public:
    using Skipper::Skipper;

    // Every case consumes the whole value, whatever the answer, so the reader always ends just
    // past it; array and map rely on this to go on after a mismatch.
    Match compare(const Value& v, int depth) {
        if (depth > kMaxDepth) malformed("nested too deeply");
        const unsigned char tag = byte();
        switch (tag) {
            case kNull:
                return v.isNull() ? Match::Equal : Match::Unequal;
            case kFalse:
            case kTrue:
                return v.isBool() && v.asBool() == (tag == kTrue) ? Match::Equal : Match::Unequal;
            case kInteger:
            case kDouble: {
                // Both kinds become a Value compared with Value's ==, so a stored integer 2
                // matches a decoded double 2.0.
                const Value stored = number(tag);
                return v.isNumber() && stored == v ? Match::Equal : Match::Unequal;
            }
            case kTimestamp: {
                const auto micros = signedVarint();
                return v.isTimestamp() && v.asTimestamp().micros == micros ? Match::Equal : Match::Unequal;
            }
            case kText: {
                const std::string_view s = take(varint());
                return v.isText() && v.asText() == s ? Match::Equal : Match::Unequal;
            }
            case kBytes: {
                const std::string_view s = take(varint());
                return v.isBytes() && v.asBytes().data == s ? Match::Equal : Match::Unequal;
            }
            case kArray:
                return array(v, depth);
            case kMap:
                return map(v, depth);
            // Markers are never stored; should one be, the decoder decides.
            case kServerTimestamp:
                return Match::Unsure;
            case kArrayUnion:
                for (std::uint64_t n = count(); n > 0; --n) skipValue(depth + 1);
                return Match::Unsure;
            default:
                malformed("unknown tag");
        }
    }

private:
    Value number(unsigned char tag) { return tag == kInteger ? Value(signedVarint()) : Value(float64()); }

    // The answer is the first element result that is not Equal, and the elements after it are only
    // stepped over. Stored [1,"a",3] against [1,"b",3]: 1 is Equal, "a" gives Unequal, 3 is
    // skipped.
    Match array(const Value& v, int depth) {
        const std::uint64_t n = count();
        if (!v.isArray() || v.asArray().size() != n) {
            for (std::uint64_t i = 0; i < n; ++i) skipValue(depth + 1);
            return Match::Unequal;
        }
        Match out = Match::Equal;
        for (const auto& element : v.asArray()) {
            if (out != Match::Equal) {
                skipValue(depth + 1);
                continue;
            }
            out = compare(element, depth + 1);
        }
        return out;
    }

    // The decoded map keeps the last of a key written twice; where that could matter the
    // answer is Unsure.
    Match map(const Value& v, int depth) {
        const std::uint64_t n = count();
        if (!v.isMap()) {
            for (std::uint64_t i = 0; i < n; ++i) {
                take(varint());
                skipValue(depth + 1);
            }
            return Match::Unequal;
        }
        const Map& m = v.asMap();
        std::vector<const Value*> matched;
        std::optional<std::string_view> mismatched;  // a key whose value differs, unless written again later
        std::optional<Match> decided;
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::string_view key = take(varint());
            if (decided || mismatched) {
                // A key written again after it mismatched turns the answer Unsure, since decoding
                // keeps the later value. Stored {a:1, a:2} against {a:2}: the first a mismatches,
                // the second makes it Unsure, and decoding then finds them Equal.
                if (!decided && key == *mismatched) decided = Match::Unsure;
                skipValue(depth + 1);
                continue;
            }
            const Value* mine = m.find(key);
            if (!mine) {
                decided = Match::Unequal;  // the decoded map holds a key this one lacks
            } else if (std::find(matched.begin(), matched.end(), mine) != matched.end()) {
                // A key whose value already matched is written again, and its later value would
                // replace that one.
                decided = Match::Unsure;
            } else {
                switch (compare(*mine, depth + 1)) {
                    case Match::Equal:
                        matched.push_back(mine);
                        break;
                    case Match::Unequal:
                        mismatched = key;
                        break;
                    case Match::Unsure:
                        decided = Match::Unsure;
                        break;
                }
                continue;
            }
            skipValue(depth + 1);
        }
        if (decided) return *decided;
        if (mismatched) return Match::Unequal;
        // A repeated key ends as Unsure, so the pointers in matched are distinct. Their count
        // equals m.size() only when every decoded key appeared: stored {a:1,b:2} against
        // {a:1,b:2,c:3} gives two against three, so Unequal.
        return matched.size() == m.size() ? Match::Equal : Match::Unequal;
    }
};

// The buffer must hold exactly one value. An Unsure answer is settled by decoding the whole buffer
// and comparing with Value's ==.
bool equalsAt(std::string_view encoded, const Value& value) {
    Comparer c(encoded);
    const Match m = c.compare(value, 0);
    if (!c.atEnd()) malformed("trailing bytes");
    if (m == Match::Unsure) return decodeValue(encoded) == value;
    return m == Match::Equal;
}

}  // namespace

bool encodedEquals(std::string_view encodedValue, const Value& value) { return equalsAt(encodedValue, value); }

// A stored array is cut into per-element slices for comparison, and its element bytes are kept as
// one run to copy after a new count; any other stored value is left out. Each new element is
// tested against the stored slices with equalsAt, then against those already added. Stored [1,2]
// with elements [2,3,3] gives [1,2,3] and count 3.
std::string encodedArrayUnion(std::optional<std::string_view> stored, const Array& elements) {
    std::vector<std::string_view> storedElements;
    std::string_view storedBytes;  // the stored elements, encoded one after the other
    if (stored) {
        Skipper r(*stored);
        if (r.peek() == kArray) {
            r.byte();
            const std::uint64_t n = r.count();
            const std::size_t first = r.pos();
            storedElements.reserve(n);
            for (std::uint64_t i = 0; i < n; ++i) {
                const std::size_t start = r.pos();
                r.skipValue(1);
                storedElements.push_back(stored->substr(start, r.pos() - start));
            }
            storedBytes = stored->substr(first, r.pos() - first);
        } else {
            r.skipValue(1);  // replaced; still checked like the rest of the document
        }
        if (!r.atEnd()) malformed("trailing bytes");
    }
    std::vector<const Value*> added;
    for (const auto& e : elements) {
        const bool present =
            std::any_of(storedElements.begin(), storedElements.end(), [&](std::string_view s) { return equalsAt(s, e); }) ||
            std::any_of(added.begin(), added.end(), [&](const Value* a) { return *a == e; });
        if (!present) added.push_back(&e);
    }
    std::string out;
    out.reserve(storedBytes.size() + 16 + 256 * added.size());
    out.push_back(static_cast<char>(kArray));
    appendEncodedCount(out, storedElements.size() + added.size());
    out.append(storedBytes);
    for (const Value* a : added) appendEncodedValue(out, *a);
    return out;
}

// Every value is stepped over whether wanted or not, so the whole buffer is checked; keys are
// matched by a linear search.
Map decodeFields(std::string_view encodedMap, const std::vector<std::string>& keys) {
    Skipper r(encodedMap);
    Map out;
    for (std::uint64_t n = r.count(); n > 0; --n) {
        const std::string_view key = r.take(r.varint());
        const std::size_t start = r.pos();
        r.skipValue(1);
        if (std::find(keys.begin(), keys.end(), key) != keys.end())
            out.set(std::string(key), decodeValue(encodedMap.substr(start, r.pos() - start)));
    }
    if (!r.atEnd()) malformed("trailing bytes");
    return out;
}

// The keys are sorted and deduplicated, so binary_search works and found counts distinct keys.
// Reading stops once found reaches their number, and later bytes go unread and unchecked. Only the
// first entry of a key is taken. Keys {b,a,b} become {a,b}. Any Error from a cut-off or malformed
// prefix gives nullopt.
std::optional<Map> decodeLeadingFields(std::string_view prefix, const std::vector<std::string>& keys, bool whole) {
    if (whole) return decodeFields(prefix, keys);
    std::vector<std::string_view> wanted(keys.begin(), keys.end());
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    try {
        Skipper r(prefix);
        Map out;
        std::size_t found = 0;
        for (std::uint64_t n = r.count(); n > 0 && found < wanted.size(); --n) {
            const std::string_view key = r.take(r.varint());
            const std::size_t start = r.pos();
            r.skipValue(1);
            if (std::binary_search(wanted.begin(), wanted.end(), key) && !out.contains(key)) {
                out.set(std::string(key), decodeValue(prefix.substr(start, r.pos() - start)));
                ++found;
            }
        }
        return out;
    } catch (const Error&) {
        return std::nullopt;  // the prefix ends inside the fields still to be read
    }
}

// The entry starts before the key's length and the value after the key. Both are views into
// encodedMap, which must outlive the result.
std::vector<EncodedField> splitFields(std::string_view encodedMap) {
    Skipper r(encodedMap);
    std::vector<EncodedField> fields;
    for (std::uint64_t n = r.count(); n > 0; --n) {
        const std::size_t entryStart = r.pos();
        const std::string_view key = r.take(r.varint());
        const std::size_t valueStart = r.pos();
        r.skipValue(1);
        fields.push_back({key, encodedMap.substr(valueStart, r.pos() - valueStart), encodedMap.substr(entryStart, r.pos() - entryStart)});
    }
    if (!r.atEnd()) malformed("trailing bytes");
    return fields;
}

// Anything but an array is decoded whole. An array's key is rebuilt from the growing prefix after
// each element. Once the key reaches kIndexKeyLimit it is returned, and the rest is neither read
// nor checked.
std::string encodedSortKey(std::string_view encodedValue) {
    Skipper r(encodedValue);
    if (r.byte() != kArray) return sortKey(decodeValue(encodedValue));
    // The key is bounded, so a long array's key is made by its first few elements.
    Array prefix;
    for (std::uint64_t n = r.count(); n > 0; --n) {
        const std::size_t start = r.pos();
        r.skipValue(1);
        prefix.push_back(decodeValue(encodedValue.substr(start, r.pos() - start)));
        std::string key = sortKey(Value(prefix));
        if (key.size() >= kIndexKeyLimit) return key;
    }
    if (!r.atEnd()) malformed("trailing bytes");
    return sortKey(Value(std::move(prefix)));
}

// Every entry is read, so a later entry with the key replaces an earlier result. For an array,
// only the last element is decoded: [a,b,c] gives [c], and an empty array gives [].
std::optional<Value> decodeFieldTail(std::string_view encodedMap, std::string_view key) {
    Skipper r(encodedMap);
    std::optional<Value> out;
    for (std::uint64_t n = r.count(); n > 0; --n) {
        const bool wanted = r.take(r.varint()) == key;
        const std::size_t start = r.pos();
        if (wanted && r.peek() == kArray) {
            r.byte();
            Array tail;
            for (std::uint64_t left = r.count(); left > 0; --left) {
                const std::size_t element = r.pos();
                r.skipValue(2);
                if (left == 1) tail.push_back(decodeValue(encodedMap.substr(element, r.pos() - element)));
            }
            out = Value(std::move(tail));
            continue;
        }
        r.skipValue(1);
        if (wanted) out = decodeValue(encodedMap.substr(start, r.pos() - start));
    }
    if (!r.atEnd()) malformed("trailing bytes");
    return out;
}

}  // namespace cloud

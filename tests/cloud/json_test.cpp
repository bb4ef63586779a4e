/*
 * Exercises the JSON reader and writer for the store's Value type. Parameterised round trips check
 * that text reads into a Value and writes back in one canonical compact form, which is also a
 * fixed point. Separate tests cover integers and doubles staying apart, doubles reading back bit
 * for bit, timestamps and base64 bytes in their "$" forms, writing straight from an encoded map,
 * pretty output and replacement of invalid UTF-8. Error tables check each refusal's code and its
 * message with a line and column, and a last test checks the nesting limit.
 */
#include "json.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "error.h"
#include "value_codec.h"

namespace cloud {
namespace {

// Text in, canonical compact text out.
struct RoundTrip {
    const char* input;
    const char* output;
    // gtest prints a failing row with this; only the input is shown.
    friend void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.input; }
};

class JsonRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(JsonRoundTrip, ReadsAndWritesBack) {
    const auto& c = GetParam();
    // Each row is read and then written back compactly.
    const Value v = parseJson(c.input);
    EXPECT_EQ(toJson(v), c.output);
    // The canonical form is a fixed point.
    EXPECT_EQ(toJson(parseJson(toJson(v))), c.output);
}

// Traces: "-0" is an integer and integers have no negative zero, so it writes "0", while "-0.0"
// keeps its sign. Doubles always carry a decimal point or an exponent, so "1e3" writes as "1000.0"
// and reads back as a double. "0e-400" is exactly zero and is accepted, unlike "1e-400" among the
// errors below.
INSTANTIATE_TEST_SUITE_P(Scalars, JsonRoundTrip,
                         testing::Values(RoundTrip{"null", "null"}, RoundTrip{" true ", "true"}, RoundTrip{"false", "false"},
                                         RoundTrip{"0", "0"}, RoundTrip{"-0", "0"}, RoundTrip{"42", "42"},
                                         RoundTrip{"9223372036854775807", "9223372036854775807"},
                                         RoundTrip{"-9223372036854775808", "-9223372036854775808"}, RoundTrip{"250.0", "250.0"},
                                         RoundTrip{"99.5", "99.5"}, RoundTrip{"1e21", "1e+21"}, RoundTrip{"1E5", "1e+05"},
                                         RoundTrip{"1e3", "1000.0"}, RoundTrip{"-0.0", "-0.0"}, RoundTrip{"0.1", "0.1"},
                                         RoundTrip{"1.5e-7", "1.5e-07"}, RoundTrip{"5e-324", "5e-324"}, RoundTrip{"0e-400", "0.0"}));

INSTANTIATE_TEST_SUITE_P(Strings, JsonRoundTrip,
                         testing::Values(RoundTrip{R"("")", R"("")"},
                                         RoundTrip{R"("a\u00e9\ud83d\ude00")", "\"a\xC3\xA9\xF0\x9F\x98\x80\""},
                                         RoundTrip{"\"\xE2\x82\xAC \xF0\x9F\x8E\xAE\"", "\"\xE2\x82\xAC \xF0\x9F\x8E\xAE\""},
                                         RoundTrip{R"("\"\\\/\b\f\n\r\t")", R"("\"\\/\b\f\n\r\t")"},
                                         RoundTrip{R"("\u0000\u001F\u007f")", R"("\u0000\u001f\u007f")"}));

// White space is dropped, keys keep their written order ("b" before "a"), and 2.0 stays a double
// inside the array.
INSTANTIATE_TEST_SUITE_P(Containers, JsonRoundTrip,
                         testing::Values(RoundTrip{"[]", "[]"}, RoundTrip{"{}", "{}"},
                                         RoundTrip{" { \"b\" : 1 , \"a\" : [ 2.0 , \"x\" , null ] } ", R"({"b":1,"a":[2.0,"x",null]})"},
                                         RoundTrip{R"({"z":{"y":{}},"a":[[]]})", R"({"z":{"y":{}},"a":[[]]})"},
                                         // A '$' key among others, or one that is not special, is an ordinary map.
                                         RoundTrip{R"({"$timestamp":"nope","x":1})", R"({"$timestamp":"nope","x":1})"},
                                         RoundTrip{R"({"$other":5})", R"({"$other":5})"}));

// Timestamps are written in UTC with exactly six fractional digits. A +05:30 offset moves the
// clock back five and a half hours, and a -06:00 offset forward six hours into the next day.
// Lowercase 't' and 'z' are accepted, and digits beyond microseconds are cut. Years past four
// digits take a sign and six digits. Unpadded base64 is written back padded.
INSTANTIATE_TEST_SUITE_P(
    SpecialForms, JsonRoundTrip,
    testing::Values(RoundTrip{R"({"$timestamp":"2026-12-16T05:31:38.123456Z"})", R"({"$timestamp":"2026-12-16T05:31:38.123456Z"})"},
                    RoundTrip{R"({"$timestamp":"2026-12-16T11:01:38+05:30"})", R"({"$timestamp":"2026-12-16T05:31:38.000000Z"})"},
                    RoundTrip{R"({"$timestamp":"2026-12-15T23:31:38.5-06:00"})", R"({"$timestamp":"2026-12-16T05:31:38.500000Z"})"},
                    RoundTrip{R"({"$timestamp":"2026-12-16t05:31:38.123456789z"})", R"({"$timestamp":"2026-12-16T05:31:38.123456Z"})"},
                    RoundTrip{R"({"$timestamp":"2024-02-29T00:00:00Z"})", R"({"$timestamp":"2024-02-29T00:00:00.000000Z"})"},
                    RoundTrip{R"({"$timestamp":"1969-12-31T23:59:59.999999Z"})", R"({"$timestamp":"1969-12-31T23:59:59.999999Z"})"},
                    RoundTrip{R"({"$timestamp":"+010000-01-01T00:00:00Z"})", R"({"$timestamp":"+010000-01-01T00:00:00.000000Z"})"},
                    RoundTrip{R"({"$bytes":""})", R"({"$bytes":""})"}, RoundTrip{R"({"$bytes":"AAEC/w=="})", R"({"$bytes":"AAEC/w=="})"},
                    RoundTrip{R"({"$bytes":"AAEC/w"})", R"({"$bytes":"AAEC/w=="})"},
                    RoundTrip{R"({"$serverTimestamp":true})", R"({"$serverTimestamp":true})"},
                    RoundTrip{R"({"$arrayUnion":[1,"x",{"$bytes":"eA=="}]})", R"({"$arrayUnion":[1,"x",{"$bytes":"eA=="}]})"},
                    RoundTrip{R"({"at":{"$serverTimestamp":true}})", R"({"at":{"$serverTimestamp":true}})"}));

// Value equality treats 1 and 1.0 alike, so the type has to be checked on its own.
TEST(Json, IntegersAndDoublesStayApart) {
    const struct {
        const char* text;
        ValueType type;
    } cases[] = {
        {"1", ValueType::Integer},
        {"-0", ValueType::Integer},
        {"1.0", ValueType::Double},
        {"1e2", ValueType::Double},
        {"1E2", ValueType::Double},
        {"-0.0", ValueType::Double},
        {"100000000000000000000.5", ValueType::Double},
    };
    // The type is decided by the text alone: a decimal point or exponent makes a double, even for
    // a value far beyond the 64-bit range.
    for (const auto& c : cases) EXPECT_EQ(parseJson(c.text).type(), c.type) << c.text;

    EXPECT_EQ(toJson(Value(std::int64_t{250})), "250");
    EXPECT_EQ(toJson(Value(250.0)), "250.0");
    // Doubles of large magnitude are written with a signed exponent instead of a run of zeros.
    EXPECT_EQ(toJson(Value(1e20)), "1e+20");
    // The sum is not exactly 0.3, and the written digits are enough to read back the same double.
    EXPECT_EQ(toJson(Value(0.1 + 0.2)), "0.30000000000000004");
    // Equality cannot tell -0.0 from 0.0, so the sign bit is checked directly.
    EXPECT_TRUE(std::signbit(parseJson("-0.0").asDouble()));
}

TEST(Json, DoublesReadBackBitForBit) {
    // The rows cover the largest and most negative finite doubles, the smallest normal and
    // subnormal values, epsilon, and 9007199254740993.0. That last literal is 2^53+1, which a
    // double cannot hold, so it rounds to a neighbour, and that neighbour is what must round-trip.
    const double cases[] = {0.1,
                            1.0 / 3.0,
                            -2.5e-300,
                            123456789012345680000.0,
                            std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::lowest(),
                            std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::epsilon(),
                            9007199254740993.0};
    for (double d : cases) {
        const std::string text = toJson(Value(d));
        const Value back = parseJson(text);
        ASSERT_TRUE(back.isDouble()) << text;
        // Bit patterns are compared, so any rounding in the text would show even where the values
        // compare equal.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back.asDouble()), std::bit_cast<std::uint64_t>(d)) << text;
    }
}

// A listing writes documents from their stored form: the same text as from the map.
TEST(Json, EncodedMapsAreWrittenAsTheirDecodedForm) {
    const double inf = std::numeric_limits<double>::infinity();
    // The maps include an infinity, bytes holding a NUL and 0xFF, nested empty containers and the
    // server-timestamp and array-union markers.
    const Map maps[] = {
        Map{},
        Map{{"a", Value(1)},
            {"b", Value(-2.5)},
            {"c", Value("t\u00e9xt \"q\"\n")},
            {"d", Value()},
            {"e", Value(true)},
            {"f", Value(false)}},
        Map{{"at", Value(Timestamp{1765863098123456})}, {"raw", Value(Bytes{std::string("\0\xff", 2)})}, {"big", Value(inf)}},
        Map{{"list", Value(Array{Value(Map{{"x", Value(Array{})}}), Value(Map{})})}, {"m", Value(Map{{"n", Value(Map{{"o", Value(7)}})}})}},
        Map{{"marks", Value(Array{Value(ServerTimestamp{}), Value(ArrayUnion{Array{Value(1), Value("u")}})})}},
    };
    for (const Map& m : maps) {
        // The prefix checks that the function appends to `out` rather than overwriting it.
        std::string out = "before ";
        appendJsonOfEncodedMap(out, encodeMap(m));
        EXPECT_EQ(out, "before " + toJson(m));
    }
    const std::string good = encodeMap(maps[3]);
    // Every strict prefix of a valid encoding, the empty one included, must throw and leave `out`
    // exactly as it was.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        std::string out = "kept";
        EXPECT_THROW(appendJsonOfEncodedMap(out, good.substr(0, cut)), Error) << cut;
        EXPECT_EQ(out, "kept");
    }
    std::string out;
    // A valid encoding followed by extra bytes is refused as well.
    EXPECT_THROW(appendJsonOfEncodedMap(out, good + "x"), Error);
}

// Refused when read, yet a store of an earlier version may hold them: they are shown, bare.
TEST(Json, NonFiniteDoublesAlreadyStoredArePrinted) {
    const double inf = std::numeric_limits<double>::infinity();
    // Non-finite doubles are written as the bare words NaN, Infinity and -Infinity, which the
    // reader refuses (see the Numbers errors).
    EXPECT_EQ(toJson(Value(Array{Value(std::numeric_limits<double>::quiet_NaN()), Value(inf), Value(-inf)})), "[NaN,Infinity,-Infinity]");
}

TEST(Json, TimestampsCoverTheWholeRange) {
    const struct {
        std::int64_t micros;
        const char* text;
    } cases[] = {
        {0, "1970-01-01T00:00:00.000000Z"},
        {-1, "1969-12-31T23:59:59.999999Z"},
        {951782400000000, "2000-02-29T00:00:00.000000Z"},
        {-62135596800000000, "0001-01-01T00:00:00.000000Z"},
        {-62167219200000001, "-000001-12-31T23:59:59.999999Z"},
        {std::numeric_limits<std::int64_t>::max(), "+294247-01-10T04:00:54.775807Z"},
        {std::numeric_limits<std::int64_t>::min(), "-290308-12-21T19:59:05.224192Z"},
    };
    for (const auto& c : cases) {
        const std::string json = std::string(R"({"$timestamp":")") + c.text + "\"}";
        EXPECT_EQ(toJson(Value(Timestamp{c.micros})), json);
        const Value v = parseJson(json);
        ASSERT_TRUE(v.isTimestamp()) << c.text;
        EXPECT_EQ(v.asTimestamp().micros, c.micros) << c.text;
    }
}

// $bytes reads standard base64 with its padding optional and the bits after the last
// whole byte unread; anything else is refused.
TEST(Json, BytesReadBase64WithOrWithoutPaddingAndNothingElse) {
    const struct {
        const char* text;
        const char* bytes;  // null: refused
    } cases[] = {
        {"", ""},          {"eA==", "x"},        {"eA", "x"},          {"eHk=", "xy"},     {"eHk", "xy"},
        {"eHl6", "xyz"},   {"eHl6eA==", "xyzx"}, {"+/8=", "\xfb\xff"}, {"eB==", "x"},      {"eHl=", "xy"},  // unused bits that are not zero
        {"=", nullptr},    {"==", nullptr},      {"====", nullptr},    {"eA=", nullptr},   {"eA===", nullptr},
        {"e===", nullptr}, {"eHk==", nullptr},   {"e", nullptr},       {"eHl6e", nullptr}, {"eA==eA==", nullptr},
        {"e=A=", nullptr}, {"eH k", nullptr},    {"eA\n", nullptr},    {"-_8=", nullptr},  {"eA\u00e9", nullptr},
    };
    for (const auto& c : cases) {
        const std::string json = std::string(R"({"$bytes":")") + c.text + "\"}";
        // A null `bytes` marks a row that must be refused.
        if (!c.bytes) {
            EXPECT_THROW(parseJson(json), Error) << c.text;
            continue;
        }
        const Value v = parseJson(json);
        ASSERT_TRUE(v.isBytes()) << c.text;
        EXPECT_EQ(v.asBytes().data, c.bytes) << c.text;
    }
}

TEST(Json, BytesRoundTripEveryOctet) {
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    // The lengths tried are 0 to 5, then 66, 127, 188 and 249, covering every remainder modulo
    // three. Each string is a prefix of the 0..255 octet sequence.
    for (std::size_t n = 0; n <= all.size(); n += (n < 5 ? 1 : 61)) {
        const Bytes b{all.substr(0, n)};
        const Value back = parseJson(toJson(Value(b)));
        ASSERT_TRUE(back.isBytes());
        EXPECT_EQ(back.asBytes(), b) << n;
    }
}

TEST(Json, KeysKeepTheirOrder) {
    // parseJsonObject returns a Map that keeps insertion order, not sorted order.
    const Map m = parseJsonObject(R"({"zeta":1,"alpha":2,"mid":3})");
    std::vector<std::string> keys;
    for (const auto& [k, v] : m) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "alpha", "mid"}));
}

TEST(Json, PrettyOutput) {
    // The entries build their values by implicit conversion from C strings, doubles, int64,
    // nullptr and nested containers.
    const Map m{{"name", "Asha"},   {"score", 250.0},     {"tags", Array{"a", std::int64_t{2}}},
                {"empty", Array{}}, {"at", Timestamp{0}}, {"inner", Map{{"x", nullptr}}}};
    // Pretty output indents two spaces per level and puts ": " after keys. Empty containers stay
    // as "[]", and special forms such as $timestamp stay on one line.
    EXPECT_EQ(toJson(m, true),
              "{\n"
              "  \"name\": \"Asha\",\n"
              "  \"score\": 250.0,\n"
              "  \"tags\": [\n"
              "    \"a\",\n"
              "    2\n"
              "  ],\n"
              "  \"empty\": [],\n"
              "  \"at\": {\"$timestamp\": \"1970-01-01T00:00:00.000000Z\"},\n"
              "  \"inner\": {\n"
              "    \"x\": null\n"
              "  }\n"
              "}");
    EXPECT_EQ(toJson(Map{}, true), "{}");
    // Pretty output reads back to an equal map.
    EXPECT_EQ(parseJsonObject(toJson(m, true)), m);
}

TEST(Json, OutputIsAlwaysValidUtf8) {
    // Text that is not UTF-8 cannot be written as is; it must still read back.
    const std::string written =
        toJson(Value(std::string("a\xFF"
                                 "b\xC3")));
    EXPECT_EQ(written,
              "\"a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\"");
    EXPECT_NO_THROW(parseJson(written));
}

struct BadInput {
    std::string input;
    std::string message;  // expected after "Malformed JSON at "
    // PrintToString escapes the control and non-UTF-8 bytes several rows contain.
    friend void PrintTo(const BadInput& c, std::ostream* os) { *os << testing::PrintToString(c.input); }
};

class JsonErrors : public testing::TestWithParam<BadInput> {};

TEST_P(JsonErrors, AreReportedWithPosition) {
    const auto& c = GetParam();
    try {
        // Parsing must throw; a return means the input was wrongly accepted.
        parseJson(c.input);
        FAIL() << "accepted: " << c.input;
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), code::kInvalidArgument);
        EXPECT_EQ(e.message(), "Malformed JSON at " + c.message);
    }
}

// Columns are 1-based, and an end-of-input error points one past the last character. They count
// characters, not bytes: in the row with the accented letter, its two bytes take one column and
// 'x' is at column 7. In the multi-line row the error falls on the newline after "tru", so no
// character is quoted. A duplicate key is reported at the opening quote of its second occurrence.
INSTANTIATE_TEST_SUITE_P(Syntax, JsonErrors,
                         testing::Values(BadInput{"", "line 1, column 1: unexpected end of input"},
                                         BadInput{"   ", "line 1, column 4: unexpected end of input"},
                                         BadInput{"1 2", "line 1, column 3: unexpected text after the value"},
                                         BadInput{"{\"a\":1,}", "line 1, column 8: expected a string key"},
                                         BadInput{"[1,]", "line 1, column 4: unexpected character ']'"},
                                         BadInput{"[1 2]", "line 1, column 4: expected ',' or ']'"},
                                         BadInput{"{\"a\" 1}", "line 1, column 6: expected ':' after the key"},
                                         BadInput{"{a:1}", "line 1, column 2: expected a string key"},
                                         BadInput{"[1", "line 1, column 3: unexpected end of input, expected ',' or ']'"},
                                         BadInput{"{\n  \"a\": tru\n}", "line 2, column 11: unexpected character"},
                                         BadInput{"[\"\xC3\xA9\", x]", "line 1, column 7: unexpected character 'x'"},
                                         BadInput{"nul", "line 1, column 4: unexpected end of input"},
                                         BadInput{"'a'", "line 1, column 1: unexpected character '''"},
                                         BadInput{"{\"a\":1,\"b\":2,\"a\":3}", "line 1, column 14: duplicate key \"a\""}));

// Range errors point at the first character of the number, minus sign included. "1e400" overflows
// and "1e-400" underflows, and they are reported differently. "-Inf" fails only at the end of
// input, while "nan" starts like null and fails at its 'a'.
INSTANTIATE_TEST_SUITE_P(
    Numbers, JsonErrors,
    testing::Values(
        BadInput{"01", "line 1, column 2: a number must not start with a leading zero"},
        BadInput{"-", "line 1, column 2: expected a digit"}, BadInput{"+1", "line 1, column 1: unexpected character '+'"},
        BadInput{"1.", "line 1, column 3: expected a digit after the decimal point"},
        BadInput{".5", "line 1, column 1: unexpected character '.'"}, BadInput{"1e", "line 1, column 3: expected a digit in the exponent"},
        BadInput{"[9223372036854775808]", "line 1, column 2: integer out of the 64-bit range (write a decimal point to store a double)"},
        BadInput{"-9223372036854775809", "line 1, column 1: integer out of the 64-bit range (write a decimal point to store a double)"},
        BadInput{"1e400", "line 1, column 1: number out of the range of a double"},
        BadInput{"[1e-400]", "line 1, column 2: number too small for a double (it would become 0)"},
        BadInput{"-1e-400", "line 1, column 1: number too small for a double (it would become 0)"},
        BadInput{"[NaN]", "line 1, column 2: NaN is not a JSON number; the store keeps only finite numbers"},
        BadInput{"Infinity", "line 1, column 1: Infinity is not a JSON number; the store keeps only finite numbers"},
        BadInput{"{\"a\":-Infinity}", "line 1, column 6: -Infinity is not a JSON number; the store keeps only finite numbers"},
        BadInput{"-Inf", "line 1, column 5: unexpected end of input"}, BadInput{"nan", "line 1, column 2: unexpected character 'a'"}));

// Escape errors point at the backslash, except a bad hex digit, which is reported where it stands.
// Invalid UTF-8 is reported at the first byte of the bad sequence. The rows cover an overlong
// form, an encoded surrogate, a code point above U+10FFFF and a truncated sequence.
INSTANTIATE_TEST_SUITE_P(Strings, JsonErrors,
                         testing::Values(BadInput{"\"abc", "line 1, column 5: unterminated string"},
                                         BadInput{"\"a\x01\"", "line 1, column 3: control characters in a string must be escaped"},
                                         BadInput{"\"a\nb\"", "line 1, column 3: control characters in a string must be escaped"},
                                         BadInput{R"("\x")", "line 1, column 2: invalid escape sequence"},
                                         BadInput{R"("\u12G4")", "line 1, column 6: expected four hex digits after \\u"},
                                         BadInput{R"("\ud800")", "line 1, column 2: unpaired surrogate in \\u escape"},
                                         BadInput{R"("\ud800\u0041")", "line 1, column 2: unpaired surrogate in \\u escape"},
                                         BadInput{R"("\udc00")", "line 1, column 2: unpaired surrogate in \\u escape"},
                                         BadInput{"\"\xC3\x28\"", "line 1, column 2: invalid UTF-8"},
                                         BadInput{"\"\xC0\xAF\"", "line 1, column 2: invalid UTF-8"},          // overlong '/'
                                         BadInput{"\"\xED\xA0\x80\"", "line 1, column 2: invalid UTF-8"},      // encoded surrogate
                                         BadInput{"\"\xF4\x90\x80\x80\"", "line 1, column 2: invalid UTF-8"},  // above U+10FFFF
                                         BadInput{"\"\xE2\x82\"", "line 1, column 2: invalid UTF-8"},          // truncated
                                         BadInput{"\xFF", "line 1, column 1: invalid UTF-8"}));

// Errors in a special form point at the start of its value: after the 14 characters of
// {"$timestamp": the value begins at column 15. The day row is February 29 in a year that is not a
// leap year.
INSTANTIATE_TEST_SUITE_P(
    SpecialForms, JsonErrors,
    testing::Values(
        BadInput{R"({"$timestamp":5})", "line 1, column 15: $timestamp takes an ISO-8601 string"},
        BadInput{R"({"$timestamp":"2026-02-29T00:00:00Z"})", "line 1, column 15: invalid $timestamp: day out of range"},
        BadInput{R"({"$timestamp":"2026-13-01T00:00:00Z"})", "line 1, column 15: invalid $timestamp: month out of range"},
        BadInput{R"({"$timestamp":"2026-01-01T24:00:00Z"})", "line 1, column 15: invalid $timestamp: time of day out of range"},
        BadInput{R"({"$timestamp":"2026-01-01T00:00:00"})",
                 "line 1, column 15: invalid $timestamp: expected 'Z' or an offset such as +05:30 after the time"},
        BadInput{R"({"$timestamp":"2026-01-01T00:00:00.Z"})",
                 "line 1, column 15: invalid $timestamp: expected digits after the decimal point"},
        BadInput{R"({"$timestamp":"2026-01-01T00:00:00Zjunk"})", "line 1, column 15: invalid $timestamp: unexpected text after the time"},
        BadInput{R"({"$timestamp":"2026-01-01"})", "line 1, column 15: invalid $timestamp: expected 'T' between the date and the time"},
        BadInput{R"({"$timestamp":"+999999-01-01T00:00:00Z"})", "line 1, column 15: invalid $timestamp: out of the representable range"},
        BadInput{R"({"$bytes":"a"})", "line 1, column 11: invalid base64 in $bytes"},
        BadInput{R"({"$bytes":"ab$="})", "line 1, column 11: invalid base64 in $bytes"},
        BadInput{R"({"$bytes":"abc=="})", "line 1, column 11: invalid base64 in $bytes"},
        BadInput{R"({"$serverTimestamp":false})", "line 1, column 21: $serverTimestamp takes true"},
        BadInput{R"({"$arrayUnion":{}})", "line 1, column 16: $arrayUnion takes an array"}));

TEST(Json, NestingIsLimited) {
    // Builds `levels` opening brackets followed by as many closing ones.
    auto nested = [](int levels) {
        return std::string(static_cast<std::size_t>(levels), '[') + std::string(static_cast<std::size_t>(levels), ']');
    };
    // Exactly kMaxJsonDepth levels are accepted and one more is refused. Objects count toward the
    // depth just as arrays do.
    EXPECT_NO_THROW(parseJson(nested(kMaxJsonDepth)));
    EXPECT_THROW(parseJson(nested(kMaxJsonDepth + 1)), Error);

    std::string objects;
    for (int i = 0; i < kMaxJsonDepth + 1; ++i) objects += "{\"a\":";
    objects += "1" + std::string(kMaxJsonDepth + 1, '}');
    EXPECT_THROW(parseJson(objects), Error);
    // Far beyond the limit is an error, not a stack overflow.
    EXPECT_THROW(parseJson(std::string(1'000'000, '[')), Error);
}

TEST(Json, ObjectParserRejectsOtherTopLevels) {
    // Only a plain object is accepted at the top level. The "$" forms parse to non-map values and
    // are refused with the same column-1 message.
    for (const char* text : {"[1]", "\"x\"", "3", R"({"$serverTimestamp":true})", R"({"$bytes":""})"}) {
        try {
            parseJsonObject(text);
            FAIL() << "accepted: " << text;
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), code::kInvalidArgument);
            EXPECT_NE(e.message().find("line 1, column 1: expected an object at the top level"), std::string::npos) << e.message();
        }
    }
    // White space around the object is allowed, and the bare 1 reads as an int64.
    EXPECT_EQ(parseJsonObject("  {\"a\":1}\n"), (Map{{"a", std::int64_t{1}}}));
}

}  // namespace
}  // namespace cloud

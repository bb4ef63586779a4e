/*
 * Reads and writes the JSON form of store values. Parser walks the text once with one cursor and
 * builds a Value tree. It refuses non-finite numbers, duplicate keys and bad UTF-8, reporting a
 * line and column, and it turns one-key objects such as $timestamp or $bytes into their special
 * values. Writer prints a Value either compact or indented by two spaces per level, and writes the
 * same special forms back. EncodedWriter prints compact JSON straight from the store's tagged
 * encoding without building a Value. appendJsonOfEncodedMap removes EncodedWriter's partial output
 * when that encoding turns out to be malformed.
 */
#include "json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <system_error>

#include <sodium.h>

#include "codec_reader.h"
#include "error.h"
#include "iso_time.h"
#include "utf8.h"

namespace cloud {
namespace {

// ASCII digits only, independent of the C locale.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// ---- base64 (standard alphabet; padding written, optional when read) ----

std::string encodeBase64(std::string_view in) {
    // The length counts the NUL the encoder writes; two input bytes, for example, give four
    // characters such as "QQ==" and then the NUL.
    std::string out(sodium_base64_ENCODED_LEN(in.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(in.data()), in.size(), sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();  // the terminating NUL
    return out;
}

// Nullopt for anything that is not standard-alphabet base64; "QQ==" and "QQ" both decode to one
// byte.
std::optional<std::string> decodeBase64(std::string_view in) {
    // Where padding is written the text comes in whole quads.
    std::size_t end = in.size();
    std::size_t padding = 0;
    while (end > 0 && in[end - 1] == '=' && padding < 2) --end, ++padding;
    // Padded text must come in whole quads, so "QQ=" is refused while unpadded "QQ" is not.
    if (padding > 0 && in.size() % 4 != 0) return std::nullopt;
    std::string text(in.substr(0, end));
    // libsodium reads bytes above 0x7f as letters of the alphabet: refuse them first.
    static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (text.find_first_not_of(kAlphabet) != std::string::npos) return std::nullopt;
    // The bits after the last whole byte are not read (libsodium refuses them unless zero).
    if (const int unused = text.size() % 4 == 2 ? 4 : text.size() % 4 == 3 ? 2 : 0)
        text.back() = kAlphabet[kAlphabet.find(text.back()) & ~((std::size_t{1} << unused) - 1)];
    // Three bytes per whole quad plus room for a trailing pair or triple; six characters, for
    // example, get 1*3+2 = 5 bytes, enough for the 4 they hold.
    std::string out(text.size() / 4 * 3 + 2, '\0');
    std::size_t length = 0;
    // The no-padding variant is used because the '=' were already stripped; `length` receives the
    // bytes written, and the buffer is cut to it.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0)
        return std::nullopt;
    out.resize(length);
    return out;
}

// ---- reading ----

// The decimal exponent of the leading significant digit of a JSON number (saturated),
// which tells an overflow from an underflow when the conversion reports a range error.
std::int64_t decimalMagnitude(std::string_view t) {
    // Called only on text that number() has already checked, so the first character and the
    // exponent digits are present. For "12e400" the leading '1' gives 1 and the exponent 400, so
    // 401. For "0.00012e-400" the first nonzero fraction digit gives -4 and the exponent -400, so
    // -404.
    std::size_t i = t[0] == '-' ? 1 : 0;
    std::int64_t magnitude = 0;
    bool found = false;
    std::size_t intStart = i;
    while (i < t.size() && isDigit(t[i])) ++i;
    for (std::size_t k = intStart; k < i; ++k)
        if (t[k] != '0') {
            magnitude = static_cast<std::int64_t>(i - k) - 1;
            found = true;
            break;
        }
    if (i < t.size() && t[i] == '.') {
        ++i;
        const std::size_t fracStart = i;
        while (i < t.size() && isDigit(t[i])) {
            if (!found && t[i] != '0') {
                magnitude = -static_cast<std::int64_t>(i - fracStart) - 1;
                found = true;
            }
            ++i;
        }
    }
    std::int64_t exponent = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        const bool negative = t[i] == '-';
        if (t[i] == '-' || t[i] == '+') ++i;
        for (; i < t.size(); ++i)
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (t[i] - '0');
        if (negative) exponent = -exponent;
    }
    return magnitude + exponent;
}

// Declared ahead because Parser::object quotes a duplicate key with it.
void writeQuoted(std::string& out, std::string_view s);

// A recursive-descent reader over a view of the input with one cursor, pos_. Every failure throws
// Error with kInvalidArgument, naming a line and column worked out from an offset.
class Parser {
public:
    // Only a view is kept, so the text must outlive the Parser.
    explicit Parser(std::string_view in) : in_(in) {}

    // Whitespace may surround the value, but any other trailing text fails; nesting depth starts
    // at 1 for the top value.
    Value document() {
        skipSpace();
        Value v = value(1);
        skipSpace();
        if (pos_ != in_.size()) fail("unexpected text after the value");
        return v;
    }

    // `start` is taken after leading whitespace, so the error points at the value itself rather
    // than at the space before it.
    Map objectDocument() {
        skipSpace();
        const std::size_t start = pos_;
        Value v = document();
        if (!v.isMap()) failAt(start, std::string("expected an object at the top level, found ") + describe(v));
        return v.asMap();
    }

private:
    // Names the kind of value found for the top-level object error; any other type falls to
    // typeName.
    static std::string describe(const Value& v) {
        switch (v.type()) {
            case ValueType::Array:
                return "an array";
            case ValueType::Text:
                return "a string";
            case ValueType::Integer:
            case ValueType::Double:
                return "a number";
            case ValueType::Timestamp:
                return "a $timestamp";
            case ValueType::Bytes:
                return "a $bytes value";
            case ValueType::ServerTimestamp:
                return "a $serverTimestamp marker";
            case ValueType::ArrayUnion:
                return "an $arrayUnion marker";
            case ValueType::Bool:
                return "a boolean";
            default:
                return typeName(v.type());
        }
    }

    // Line and column both start at 1. The column counts characters by skipping UTF-8 continuation
    // bytes (10xxxxxx), so a two-byte "é" before the error adds one column, not two.
    [[noreturn]] void failAt(std::size_t at, const std::string& what) const {
        std::size_t line = 1;
        std::size_t column = 1;
        for (std::size_t i = 0; i < at && i < in_.size(); ++i) {
            const auto c = static_cast<unsigned char>(in_[i]);
            if (c == '\n') {
                ++line;
                column = 1;
            } else if ((c & 0xC0) != 0x80) {
                ++column;  // count characters, not the continuation bytes of one
            }
        }
        throw Error(code::kInvalidArgument,
                    "Malformed JSON at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what);
    }
    [[noreturn]] void fail(const std::string& what) const { failAt(pos_, what); }

    // The order of checks matters: end of input comes first, then an invalid UTF-8 sequence. Only
    // printable ASCII (0x21-0x7E) is quoted in the message; a space, a control character or a
    // multibyte character is reported unquoted.
    [[noreturn]] void unexpected() const {
        if (pos_ >= in_.size()) fail("unexpected end of input");
        const char c = in_[pos_];
        const auto uc = static_cast<unsigned char>(c);
        if (utf8SequenceLength(in_, pos_) == 0) fail("invalid UTF-8");
        if (uc >= 0x21 && uc < 0x7F) fail(std::string("unexpected character '") + c + "'");
        fail("unexpected character");
    }

    [[nodiscard]] bool atEnd() const { return pos_ >= in_.size(); }
    [[nodiscard]] char peek() const { return atEnd() ? '\0' : in_[pos_]; }

    void skipSpace() {
        while (!atEnd() && (in_[pos_] == ' ' || in_[pos_] == '\t' || in_[pos_] == '\n' || in_[pos_] == '\r')) ++pos_;
    }

    // On a mismatch the cursor moves to the first differing character, so "trux" is reported at
    // the 'x'.
    void literal(std::string_view word) {
        if (in_.substr(pos_, word.size()) != word) {
            // Point at the first character that differs.
            std::size_t k = 0;
            while (pos_ + k < in_.size() && k < word.size() && in_[pos_ + k] == word[k]) ++k;
            pos_ += k;
            unexpected();
        }
        pos_ += word.size();
    }

    // Dispatches on the first character. At the end of input peek() gives '\0', which reaches the
    // default branch, and unexpected() reports the end of input there.
    Value value(int depth) {
        switch (peek()) {
            case '{':
                return object(depth);
            case '[':
                return Value(array(depth));
            case '"':
                return Value(string());
            case 't':
                literal("true");
                return Value(true);
            case 'f':
                literal("false");
                return Value(false);
            case 'n':
                literal("null");
                return Value();
            // notANumber never returns, so these cases do not fall through.
            case 'N':
                notANumber("NaN");
            case 'I':
                notANumber("Infinity");
            // "-Infinity" is singled out before number(); a '-' followed by anything else is left
            // to the number grammar.
            case '-':
                if (pos_ + 1 < in_.size() && in_[pos_ + 1] == 'I') notANumber("-Infinity");
                return number();
            default:
                if (isDigit(peek())) return number();
                unexpected();
        }
    }

    // The words some writers use for the doubles JSON has no numbers for: no store value
    // may be one (a balance of NaN compares with nothing), so they are refused by name.
    [[noreturn]] void notANumber(std::string_view word) {
        // If the word is not fully there, literal fails at the differing character ("Nope" is
        // reported at the 'o'). Otherwise stepping back puts the error at the start of the word.
        literal(word);
        pos_ -= word.size();
        fail(std::string(word) + " is not a JSON number; the store keeps only finite numbers");
    }

    // Follows the JSON grammar: an optional minus, no leading zero, and digits required after the
    // point and in the exponent. Only text without a point or an exponent becomes an integer, so
    // "1" is an integer and "1.0" or "1e0" a double.
    Value number() {
        const std::size_t start = pos_;
        bool integer = true;
        if (peek() == '-') ++pos_;
        if (!isDigit(peek())) fail("expected a digit");
        if (peek() == '0') {
            ++pos_;
            // "0" and "-0" pass as integer 0; "01" is refused here.
            if (isDigit(peek())) fail("a number must not start with a leading zero");
        } else {
            while (isDigit(peek())) ++pos_;
        }
        if (peek() == '.') {
            integer = false;
            ++pos_;
            if (!isDigit(peek())) fail("expected a digit after the decimal point");
            while (isDigit(peek())) ++pos_;
        }
        if (peek() == 'e' || peek() == 'E') {
            integer = false;
            ++pos_;
            if (peek() == '+' || peek() == '-') ++pos_;
            if (!isDigit(peek())) fail("expected a digit in the exponent");
            while (isDigit(peek())) ++pos_;
        }
        const std::string_view text = in_.substr(start, pos_ - start);
        const char* first = text.data();
        const char* last = text.data() + text.size();
        if (integer) {
            std::int64_t i = 0;
            const auto r = std::from_chars(first, last, i);
            // An integer beyond int64, such as 9223372036854775808, is refused rather than turned
            // into a double.
            if (r.ec == std::errc::result_out_of_range)
                failAt(start, "integer out of the 64-bit range (write a decimal point to store a double)");
            if (r.ec != std::errc() || r.ptr != last) failAt(start, "invalid number");
            return Value(i);
        }
        double d = 0;
        const auto r = std::from_chars(first, last, d);
        // from_chars reports a range error for both overflow and underflow; decimalMagnitude tells
        // them apart. "1e400" gives 400, so it is out of range; "1e-400" gives -400, so it is too
        // small.
        if (r.ec == std::errc::result_out_of_range) {
            if (decimalMagnitude(text) > 0) failAt(start, "number out of the range of a double");
            // Other readers round it to zero: a value written as not zero is never stored as zero.
            failAt(start, "number too small for a double (it would become 0)");
        } else if (r.ec != std::errc() || r.ptr != last) {
            failAt(start, "invalid number");
        }
        return Value(d);
    }

    // Only arrays and objects check their depth, so a scalar may sit one level below the deepest
    // allowed container.
    void checkDepth(int depth) const {
        if (depth > kMaxJsonDepth) fail("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    }

    // Reads exactly four hex digits of either case, advancing digit by digit so a bad digit's
    // error points at that digit.
    std::uint32_t hex4() {
        if (in_.size() - pos_ < 4) fail("expected four hex digits after \\u");
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = in_[pos_];
            std::uint32_t d = 0;
            if (c >= '0' && c <= '9')
                d = static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                d = static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                d = static_cast<std::uint32_t>(c - 'A' + 10);
            else
                fail("expected four hex digits after \\u");
            v = v << 4 | d;
            ++pos_;
        }
        return v;
    }

    // Expects the cursor on the opening quote and returns the decoded bytes as UTF-8. Runs of
    // printable ASCII, DEL included, are copied in one append. Each byte of 0x80 or more is
    // checked as a whole sequence, where a length of 0 means invalid.
    std::string string() {
        ++pos_;  // the opening quote
        std::string out;
        for (;;) {
            // Copy runs of plain ASCII at once.
            std::size_t run = pos_;
            while (run < in_.size()) {
                const auto c = static_cast<unsigned char>(in_[run]);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
                ++run;
            }
            out.append(in_.substr(pos_, run - pos_));
            pos_ = run;
            if (atEnd()) fail("unterminated string");
            const auto c = static_cast<unsigned char>(in_[pos_]);
            if (c == '"') {
                ++pos_;
                return out;
            }
            if (c == '\\') {
                escape(out);
            } else if (c < 0x20) {
                fail("control characters in a string must be escaped");
            } else {
                const std::size_t n = utf8SequenceLength(in_, pos_);
                if (n == 0) fail("invalid UTF-8");
                out.append(in_.substr(pos_, n));
                pos_ += n;
            }
        }
    }

    // `start` is the backslash, so every escape error is reported at its column.
    void escape(std::string& out) {
        const std::size_t start = pos_;
        ++pos_;
        if (atEnd()) fail("unterminated string");
        switch (in_[pos_++]) {
            case '"':
                out.push_back('"');
                return;
            case '\\':
                out.push_back('\\');
                return;
            case '/':
                out.push_back('/');
                return;
            case 'b':
                out.push_back('\b');
                return;
            case 'f':
                out.push_back('\f');
                return;
            case 'n':
                out.push_back('\n');
                return;
            case 'r':
                out.push_back('\r');
                return;
            case 't':
                out.push_back('\t');
                return;
            case 'u':
                break;
            default:
                failAt(start, "invalid escape sequence");
        }
        std::uint32_t cp = hex4();
        if (cp >= 0xDC00 && cp <= 0xDFFF) failAt(start, "unpaired surrogate in \\u escape");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (in_.substr(pos_, 2) != "\\u") failAt(start, "unpaired surrogate in \\u escape");
            pos_ += 2;
            const std::uint32_t low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) failAt(start, "unpaired surrogate in \\u escape");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, cp);
    }

    // The depth is checked before the '[' is consumed, so the error points at the bracket. After a
    // ',' value() runs unconditionally, so "[1,]" fails at the ']'.
    Array array(int depth) {
        checkDepth(depth);
        ++pos_;
        Array a;
        skipSpace();
        if (peek() == ']') {
            ++pos_;
            return a;
        }
        for (;;) {
            skipSpace();
            a.push_back(value(depth + 1));
            skipSpace();
            if (peek() == ',') {
                ++pos_;
            } else if (peek() == ']') {
                ++pos_;
                return a;
            } else if (atEnd()) {
                fail("unexpected end of input, expected ',' or ']'");
            } else {
                fail("expected ',' or ']'");
            }
        }
    }

    Value object(int depth) {
        checkDepth(depth);
        ++pos_;
        Map m;
        // The offset of the first value, so errors in a special form point at its value rather
        // than at the object.
        std::size_t firstValue = 0;
        skipSpace();
        if (peek() == '}') {
            ++pos_;
            return Value(std::move(m));
        }
        for (;;) {
            skipSpace();
            if (peek() != '"') fail(atEnd() ? "unexpected end of input, expected a key" : "expected a string key");
            const std::size_t keyStart = pos_;
            std::string key = string();
            if (m.contains(key)) {
                std::string quoted;
                writeQuoted(quoted, key);
                failAt(keyStart, "duplicate key " + quoted);
            }
            skipSpace();
            if (peek() != ':') fail("expected ':' after the key");
            ++pos_;
            skipSpace();
            // Recorded only for the first entry; it matters only when the object ends up with one
            // key.
            if (m.empty()) firstValue = pos_;
            m.set(std::move(key), value(depth + 1));
            skipSpace();
            if (peek() == ',') {
                ++pos_;
            } else if (peek() == '}') {
                ++pos_;
                break;
            } else if (atEnd()) {
                fail("unexpected end of input, expected ',' or '}'");
            } else {
                fail("expected ',' or '}'");
            }
        }
        // Only a one-key object can be a special form, so {"$timestamp": ..., "x": 1} stays a
        // plain map.
        if (m.size() == 1) return special(std::move(m), firstValue);
        return Value(std::move(m));
    }

    // An object whose only key names one of the special forms.
    Value special(Map m, std::size_t valueAt) {
        // Each form checks the type of its value: $timestamp and $bytes take a string,
        // $serverTimestamp only the literal true, and $arrayUnion an array, whose elements are
        // taken as they are.
        const auto& [key, v] = *m.begin();
        if (key == "$timestamp") {
            if (!v.isText()) failAt(valueAt, "$timestamp takes an ISO-8601 string");
            std::string why;
            // The strict reader requires the time and a zone; its reason follows the message.
            const auto t = parseIsoUtcMicros(v.asText(), why);
            if (!t) failAt(valueAt, "invalid $timestamp: " + why);
            return Value(Timestamp{*t});
        }
        if (key == "$bytes") {
            if (!v.isText()) failAt(valueAt, "$bytes takes a base64 string");
            auto bytes = decodeBase64(v.asText());
            if (!bytes) failAt(valueAt, "invalid base64 in $bytes");
            return Value(Bytes{std::move(*bytes)});
        }
        if (key == "$serverTimestamp") {
            if (!v.isBool() || !v.asBool()) failAt(valueAt, "$serverTimestamp takes true");
            return Value(ServerTimestamp{});
        }
        if (key == "$arrayUnion") {
            if (!v.isArray()) failAt(valueAt, "$arrayUnion takes an array");
            return Value(ArrayUnion{v.asArray()});
        }
        // Any other single key, including one starting with '$', stays an ordinary map.
        return Value(std::move(m));
    }

    std::string_view in_;
    std::size_t pos_ = 0;
};

// ---- writing ----

void writeQuoted(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t i = 0;
    while (i < s.size()) {
        // A run of characters that are written as they are goes in at once.
        std::size_t run = i;
        while (run < s.size()) {
            const auto c = static_cast<unsigned char>(s[run]);
            // DEL breaks the run so it gets escaped; bytes of 0x80 or more break it to be checked
            // as UTF-8.
            if (c < 0x20 || c == '"' || c == '\\' || c >= 0x7F) break;
            ++run;
        }
        out.append(s.substr(i, run - i));
        if (run == s.size()) break;
        i = run;
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            const std::size_t n = utf8SequenceLength(s, i);
            // Each invalid byte becomes one U+FFFD (EF BF BD) and only that byte is skipped, so
            // scanning resumes at the next byte.
            if (n == 0) {
                // Text that is not UTF-8 cannot be written as JSON; show the damage
                // rather than produce output no reader accepts.
                out.append("\xEF\xBF\xBD");
                ++i;
            } else {
                out.append(s.substr(i, n));
                i += n;
            }
            continue;
        }
        switch (c) {
            case '"':
                out.append("\\\"");
                break;
            case '\\':
                out.append("\\\\");
                break;
            case '\b':
                out.append("\\b");
                break;
            case '\f':
                out.append("\\f");
                break;
            case '\n':
                out.append("\\n");
                break;
            case '\r':
                out.append("\\r");
                break;
            case '\t':
                out.append("\\t");
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out.append("\\u00");
                    out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 0xF]);
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
        ++i;
    }
    out.push_back('"');
}

void writeDouble(std::string& out, double d) {
    if (std::isnan(d)) {
        out.append("NaN");
        return;
    }
    if (std::isinf(d)) {
        out.append(d > 0 ? "Infinity" : "-Infinity");
        return;
    }
    char buf[64];
    // Without a format, to_chars gives the shortest text that reads back to the same double: 0.1
    // becomes "0.1", and 100.0 becomes "100", which then gains ".0".
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    const std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
    out.append(text);
    // Without a point or an exponent it would read back as an integer.
    if (text.find_first_of(".e") == std::string_view::npos) out.append(".0");
}

void writeInteger(std::string& out, std::int64_t i) {
    // 24 bytes hold the 20 characters of the most negative int64.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, i);
    out.append(buf, r.ptr);
}

// Timestamps and bytes stay on one line even when pretty: they are one value.
void writeSpecial(std::string& out, const char* key, const std::string& text, bool pretty) {
    // The pretty form puts a space after the colon, matching the separator Writer::map uses.
    out.append("{\"").append(key).append(pretty ? "\": " : "\":");
    writeQuoted(out, text);
    out.push_back('}');
}

// Accumulates text in out_; `level` counts nesting, and in pretty mode each entry goes on its own
// line indented two spaces per level. {"a":1}, for example, becomes "{\n  \"a\": 1\n}".
class Writer {
public:
    explicit Writer(bool pretty) : pretty_(pretty) {}

    // Moves the text out, so each Writer yields its result once.
    std::string take() { return std::move(out_); }

    void value(const Value& v, int level) {
        switch (v.type()) {
            case ValueType::Null:
                out_.append("null");
                break;
            case ValueType::Bool:
                out_.append(v.asBool() ? "true" : "false");
                break;
            case ValueType::Integer:
                writeInteger(out_, v.asInteger());
                break;
            case ValueType::Double:
                writeDouble(out_, v.asDouble());
                break;
            case ValueType::Text:
                writeQuoted(out_, v.asText());
                break;
            case ValueType::Timestamp:
                writeSpecial(out_, "$timestamp", formatIsoUtc(v.asTimestamp().micros), pretty_);
                break;
            case ValueType::Bytes:
                writeSpecial(out_, "$bytes", encodeBase64(v.asBytes().data), pretty_);
                break;
            case ValueType::ServerTimestamp:
                out_.append(pretty_ ? "{\"$serverTimestamp\": true}" : "{\"$serverTimestamp\":true}");
                break;
            case ValueType::Array:
                array(v.asArray(), level);
                break;
            case ValueType::Map:
                map(v.asMap(), level);
                break;
            case ValueType::ArrayUnion:
                // Written as a one-key map so that it indents like any object and reads back
                // through Parser's special forms.
                map(Map{{"$arrayUnion", Value(v.asArrayUnion().elements)}}, level);
                break;
        }
    }

    void map(const Map& m, int level) {
        // Empty containers stay "{}" or "[]" even when pretty, with no newline inside.
        if (m.empty()) {
            out_.append("{}");
            return;
        }
        out_.push_back('{');
        bool first = true;
        for (const auto& [key, v] : m) {
            if (!first) out_.push_back(',');
            first = false;
            newline(level + 1);
            writeQuoted(out_, key);
            out_.append(pretty_ ? ": " : ":");
            value(v, level + 1);
        }
        // The closing brace goes on its own line at the parent's indentation.
        newline(level);
        out_.push_back('}');
    }

private:
    void array(const Array& a, int level) {
        if (a.empty()) {
            out_.append("[]");
            return;
        }
        out_.push_back('[');
        bool first = true;
        for (const auto& v : a) {
            if (!first) out_.push_back(',');
            first = false;
            newline(level + 1);
            value(v, level + 1);
        }
        newline(level);
        out_.push_back(']');
    }

    // In compact mode this writes nothing, so entries follow each other directly.
    void newline(int level) {
        if (!pretty_) return;
        out_.push_back('\n');
        out_.append(static_cast<std::size_t>(level) * 2, ' ');
    }

    bool pretty_;
    std::string out_;
};

// The compact JSON of a value in the store's encoding, read tag by tag and written as it
// is met: what Writer makes of the decoded value, without building it.
class EncodedWriter : public codec::Reader {
public:
    // Reads through codec::Reader and writes into the caller's string as it goes; nothing is
    // buffered, so a failure leaves partial text that the caller must remove.
    EncodedWriter(std::string_view in, std::string& out) : codec::Reader(in), out_(out) {}

    void map(int depth) {
        out_.push_back('{');
        // The entry count comes first, then each key and its value.
        for (std::uint64_t i = 0, n = count(); i < n; ++i) {
            if (i > 0) out_.push_back(',');
            writeQuoted(out_, take(varint()));
            out_.push_back(':');
            value(depth + 1);
        }
        out_.push_back('}');
    }

private:
    void value(int depth) {
        // The depth is checked before the tag is read, so nesting beyond codec::kMaxDepth throws
        // instead of recursing further.
        if (depth > codec::kMaxDepth) codec::malformed("nested too deeply");
        switch (byte()) {
            case codec::kNull:
                out_.append("null");
                break;
            case codec::kFalse:
                out_.append("false");
                break;
            case codec::kTrue:
                out_.append("true");
                break;
            case codec::kInteger:
                writeInteger(out_, signedVarint());
                break;
            case codec::kDouble:
                writeDouble(out_, float64());
                break;
            case codec::kTimestamp:
                // The timestamp's signed varint is printed as ISO UTC microseconds, the same text
                // Writer produces.
                writeSpecial(out_, "$timestamp", formatIsoUtc(signedVarint()), false);
                break;
            case codec::kText:
                writeQuoted(out_, take(varint()));
                break;
            case codec::kBytes:
                writeSpecial(out_, "$bytes", encodeBase64(take(varint())), false);
                break;
            case codec::kArray:
                elements(depth);
                break;
            case codec::kMap:
                map(depth);
                break;
            case codec::kServerTimestamp:
                // Always compact: this writer has no pretty mode.
                out_.append("{\"$serverTimestamp\":true}");
                break;
            case codec::kArrayUnion:
                out_.append("{\"$arrayUnion\":");
                elements(depth);
                out_.push_back('}');
                break;
            default:
                codec::malformed("unknown tag");
        }
    }

    void elements(int depth) {
        out_.push_back('[');
        for (std::uint64_t i = 0, n = count(); i < n; ++i) {
            if (i > 0) out_.push_back(',');
            value(depth + 1);
        }
        out_.push_back(']');
    }

    std::string& out_;
};

}  // namespace

// The top level is read as a map body with no tag byte in front, and bytes left after it are
// refused. On any exception `out` is cut back to its length before the call and the exception is
// rethrown, so text already in it survives.
void appendJsonOfEncodedMap(std::string& out, std::string_view encodedMap) {
    const std::size_t start = out.size();
    try {
        EncodedWriter w(encodedMap, out);
        w.map(0);
        if (!w.atEnd()) codec::malformed("trailing bytes");
    } catch (...) {
        out.resize(start);
        throw;
    }
}

// The whole text must be one JSON value; errors throw Error.
Value parseJson(std::string_view text) { return Parser(text).document(); }

// Like parseJson, but the top value must be an object that is not a special form.
Map parseJsonObject(std::string_view text) { return Parser(text).objectDocument(); }

std::string toJson(const Value& value, bool pretty) {
    Writer w(pretty);
    w.value(value, 0);
    return w.take();
}

// Writes the map directly, without first wrapping it in a Value.
std::string toJson(const Map& map, bool pretty) {
    Writer w(pretty);
    w.map(map, 0);
    return w.take();
}

}  // namespace cloud

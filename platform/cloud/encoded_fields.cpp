#include "encoded_fields.h"

#include <algorithm>

#include "error.h"
#include "value_codec.h"

namespace cloud {
namespace {

// The tags of value_codec.cpp's encoding, which this reader steps over.
enum Tag : unsigned char {
    kNull = 0, kFalse, kTrue, kInteger, kDouble, kTimestamp, kText, kBytes, kArray, kMap, kServerTimestamp, kArrayUnion
};

[[noreturn]] void malformed(const char* why) { throw Error(code::kDataLoss, std::string("Malformed encoded value: ") + why); }

class Skipper {
public:
    explicit Skipper(std::string_view in) : in_(in) {}
    [[nodiscard]] std::size_t pos() const { return pos_; }
    [[nodiscard]] bool atEnd() const { return pos_ == in_.size(); }

    std::uint64_t varint() {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const unsigned char b = byte();
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        malformed("varint too long");
    }
    std::string_view take(std::uint64_t n) {
        if (n > in_.size() - pos_) malformed("length beyond the end");
        auto s = in_.substr(pos_, n);
        pos_ += n;
        return s;
    }
    void skipValue(int depth) {
        if (depth > 64) malformed("nested too deeply");
        switch (byte()) {
        case kNull:
        case kFalse:
        case kTrue:
        case kServerTimestamp: return;
        case kInteger:
        case kTimestamp: varint(); return;
        case kDouble: take(8); return;
        case kText:
        case kBytes: take(varint()); return;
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
        default: malformed("unknown tag");
        }
    }
    std::uint64_t count() {
        const std::uint64_t n = varint();
        if (n > in_.size() - pos_) malformed("count beyond the end");
        return n;
    }

private:
    unsigned char byte() {
        if (pos_ >= in_.size()) malformed("truncated");
        return static_cast<unsigned char>(in_[pos_++]);
    }
    std::string_view in_;
    std::size_t pos_ = 0;
};

}  // namespace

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

}  // namespace cloud

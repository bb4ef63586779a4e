#pragma once

// The reading half of the value codec's byte format, shared by the codec itself and
// by readers that step over values without building them (encoded_fields).

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "error.h"

namespace cloud::codec {

enum Tag : unsigned char {
    kNull = 0,
    kFalse,
    kTrue,
    kInteger,
    kDouble,
    kTimestamp,
    kText,
    kBytes,
    kArray,
    kMap,
    kServerTimestamp,
    kArrayUnion
};

constexpr int kMaxDepth = 64;

[[noreturn]] inline void malformed(const char* why) { throw Error(code::kDataLoss, std::string("Malformed encoded value: ") + why); }

// Bounds-checked reads of tags, varints, lengths and counts; every fault is data-loss.
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    [[nodiscard]] bool atEnd() const { return pos_ == in_.size(); }
    [[nodiscard]] std::size_t pos() const { return pos_; }

    [[nodiscard]] unsigned char peek() const {
        if (pos_ >= in_.size()) malformed("truncated");
        return static_cast<unsigned char>(in_[pos_]);
    }
    unsigned char byte() {
        if (pos_ >= in_.size()) malformed("truncated");
        return static_cast<unsigned char>(in_[pos_++]);
    }
    std::uint64_t varint() {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const unsigned char b = byte();
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        malformed("varint too long");
    }
    // An integer or a timestamp: a varint of the zigzag form, small magnitudes short.
    std::int64_t signedVarint() {
        const std::uint64_t u = varint();
        return static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
    }
    double float64() {
        const auto raw = take(8);
        double d;
        std::memcpy(&d, raw.data(), 8);
        return d;
    }
    std::string_view take(std::uint64_t n) {
        if (n > in_.size() - pos_) malformed("length beyond the end");
        auto s = in_.substr(pos_, n);
        pos_ += n;
        return s;
    }
    // Each element needs at least one byte, which bounds a count before allocating.
    std::uint64_t count() {
        const std::uint64_t n = varint();
        if (n > in_.size() - pos_) malformed("count beyond the end");
        return n;
    }

private:
    std::string_view in_;
    std::size_t pos_ = 0;
};

}  // namespace cloud::codec

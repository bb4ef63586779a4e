#include "document_parts.h"

#include <array>
#include <cstring>

#include "error.h"

namespace cloud::parts {
namespace {

constexpr std::size_t kMinPart = 16 * 1024;
constexpr std::size_t kMaxPart = 256 * 1024;
constexpr std::size_t kWindow = 64;  // the bytes a cut depends on: the hash shifts one bit a byte
// A cut where the hash's top 15 bits are zero: one place in 32 Ki past the minimum.
constexpr std::uint64_t kCutMask = ~std::uint64_t{0} << (64 - 15);
constexpr std::size_t kListEntry = 8 + 4 + 8;

// Fixed pseudo-random values, one per byte value (splitmix64 from a constant seed): the
// cuts must fall at the same places in every version of the program that writes parts,
// or an update would keep none of them.
const std::array<std::uint64_t, 256>& gear() {
    static const std::array<std::uint64_t, 256> table = [] {
        std::array<std::uint64_t, 256> t{};
        std::uint64_t state = 0x5A525654'00000001ULL;
        for (auto& v : t) {
            std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
            v = z ^ (z >> 31);
        }
        return t;
    }();
    return table;
}

template <class T>
void put(std::string& out, T v) {
    char bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xff);
    out.append(bytes, sizeof(T));
}

template <class T>
T take(const char* p) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return static_cast<T>(v);
}

}  // namespace

std::size_t nextCut(std::string_view data, std::size_t start) {
    const std::size_t n = data.size();
    if (n - start <= kMinPart) return n;
    const auto& table = gear();
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const std::size_t end = std::min(n, start + kMaxPart);
    std::uint64_t h = 0;
    // The hash is filled over the window before the first place a cut may fall.
    for (std::size_t i = start + kMinPart - kWindow; i < end; ++i) {
        h = (h << 1) + table[bytes[i]];
        if (i + 1 >= start + kMinPart && (h & kCutMask) == 0) return i + 1;
    }
    return end;
}

std::vector<std::size_t> cutPoints(std::string_view data) {
    std::vector<std::size_t> cuts;
    cuts.reserve(data.size() / (kMinPart * 2) + 1);
    std::size_t start = 0;
    do {
        start = nextCut(data, start);
        cuts.push_back(start);
    } while (start < data.size());
    return cuts;
}

std::uint64_t hashOf(std::string_view bytes) {
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ bytes.size();
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    auto mix = [&h](std::uint64_t w) {
        h = (h ^ w) * 0xFF51AFD7ED558CCDULL;
        h ^= h >> 32;
    };
    for (; left >= 8; p += 8, left -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        mix(w);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, p, left);
    mix(tail);
    return h;
}

std::string encodeList(const std::vector<Part>& parts) {
    std::string out;
    out.reserve(parts.size() * kListEntry);
    for (const Part& p : parts) {
        put(out, p.row);
        put(out, p.size);
        put(out, p.hash);
    }
    return out;
}

std::vector<Part> decodeList(std::string_view stored) {
    if (stored.empty() || stored.size() % kListEntry != 0)
        throw Error(code::kDataLoss, "its list of parts is " + std::to_string(stored.size()) + " bytes long");
    std::vector<Part> parts(stored.size() / kListEntry);
    const char* p = stored.data();
    for (Part& part : parts) {
        part.row = take<std::int64_t>(p);
        part.size = take<std::uint32_t>(p + 8);
        part.hash = take<std::uint64_t>(p + 12);
        p += kListEntry;
    }
    return parts;
}

}  // namespace cloud::parts

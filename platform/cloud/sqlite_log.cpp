#include "sqlite_log.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace cloud {
namespace {

// The log's layout: a header of 32 bytes, then frames of a 24-byte header and a page.
constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kFrameHeaderSize = 24;
constexpr std::uint32_t kMagic = 0x377f0682;  // the low bit tells the checksum's byte order

std::uint32_t bigEndian32(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]};
}

// SQLite's running checksum over 32-bit words taken two at a time.
struct Checksum {
    bool bigEndianWords = false;
    std::uint32_t s0 = 0, s1 = 0;

    void add(const unsigned char* p, std::size_t n) {
        for (std::size_t i = 0; i + 8 <= n; i += 8) {
            s0 += word(p + i) + s1;
            s1 += word(p + i + 4) + s0;
        }
    }
    [[nodiscard]] bool matches(const unsigned char* stored) const { return bigEndian32(stored) == s0 && bigEndian32(stored + 4) == s1; }

private:
    [[nodiscard]] std::uint32_t word(const unsigned char* p) const {
        return bigEndianWords ? bigEndian32(p) : std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
    }
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string scan(const std::string& walPath) {
    const std::unique_ptr<std::FILE, FileCloser> f(std::fopen(walPath.c_str(), "rb"));
    if (!f) return {};
    unsigned char header[kHeaderSize];
    const std::size_t got = std::fread(header, 1, kHeaderSize, f.get());
    if (got == 0) return {};
    const bool more = std::fgetc(f.get()) != EOF;
    if (got < kHeaderSize) return more ? "cut short in its header" : std::string();
    const std::uint32_t magic = bigEndian32(header), pageSize = bigEndian32(header + 8);
    Checksum sum{(magic & 1) != 0};
    sum.add(header, kHeaderSize - 8);
    const bool headerWhole =
        (magic & ~1u) == kMagic && pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0 && sum.matches(header + 24);
    // A log that is no more than a header holds no commit; one with frames behind a
    // damaged header is not read at all.
    if (!headerWhole) return more ? "damaged in its header: none of its commits can be read" : std::string();
    std::fseek(f.get(), static_cast<long>(kHeaderSize), SEEK_SET);

    std::vector<unsigned char> frame(kFrameHeaderSize + pageSize);
    std::size_t frames = 0, firstUnread = 0, lostCommits = 0;
    bool readable = true;
    while (std::fread(frame.data(), 1, frame.size(), f.get()) == frame.size()) {
        ++frames;
        const bool ofThisRun =
            bigEndian32(frame.data() + 8) == bigEndian32(header + 16) && bigEndian32(frame.data() + 12) == bigEndian32(header + 20);
        const bool commit = bigEndian32(frame.data() + 4) != 0;
        if (readable) {
            Checksum next = sum;
            next.add(frame.data(), 8);
            next.add(frame.data() + kFrameHeaderSize, pageSize);
            if (ofThisRun && bigEndian32(frame.data()) != 0 && next.matches(frame.data() + 16)) {
                sum = next;
                continue;
            }
            readable = false;
            if (!ofThisRun) continue;  // where the log's current run ends, unless more of it follows
        }
        if (!ofThisRun) continue;
        if (firstUnread == 0) firstUnread = frames;
        if (commit) ++lostCommits;
    }
    // Frames of this run behind the damage with no commit among them are a write that
    // never committed (cut off by a crash, or being written now): nothing is lost.
    if (lostCommits == 0) return {};
    return "damaged at frame " + std::to_string(firstUnread) + ": " +
           (lostCommits == 1 ? std::string("1 commit") : std::to_string(lostCommits) + " commits") + " from there on cannot be read";
}

}  // namespace

std::string walDamage(const std::string& walPath) {
    std::string found = scan(walPath);
    if (!found.empty()) found = scan(walPath);
    return found;
}

}  // namespace cloud

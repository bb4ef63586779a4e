#pragma once

// How the SQLite store keeps a long document: its encoded bytes cut into parts where the
// bytes themselves say (a rolling hash over the last 64 bytes), so a change that leaves
// most of the bytes as they are leaves most parts as they are too. An entry appended to
// a list of thousands moves every later byte, but the cuts move with them: only the
// parts around each changed place are new, and a commit writes a few tens of kilobytes
// instead of the whole record. The encoded form of the document is the same either way;
// only where its bytes lie in the file differs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cloud::parts {

// Documents whose encoded form is at least this long are kept in parts.
inline constexpr std::size_t kPartedFrom = 128 * 1024;

// One part as its document's list names it: the row that holds its bytes, and how many
// bytes they are with their hash, by which a later version of the document finds the
// parts it can keep.
struct Part {
    std::int64_t row = 0;
    std::uint32_t size = 0;
    std::uint64_t hash = 0;

    friend bool operator==(const Part&, const Part&) = default;
};

// Where `data` is cut: the end of each part, the last being data.size(). Parts are
// 16 KiB to 256 KiB long (the last may be shorter), about 48 KiB on average.
std::vector<std::size_t> cutPoints(std::string_view data);
// The end of the part that starts at `start` (a cut), by the same rule.
std::size_t nextCut(std::string_view data, std::size_t start);

std::uint64_t hashOf(std::string_view bytes);

// The stored list of a document's parts, and back. Decoding throws cloud::Error
// (data-loss) for a list that is not one.
std::string encodeList(const std::vector<Part>& parts);
std::vector<Part> decodeList(std::string_view stored);

}  // namespace cloud::parts

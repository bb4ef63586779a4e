#pragma once

#include <cstddef>
#include <string>

namespace cloud {

// Letters and digits from a cryptographic source: document ids (20) and uids (28).
std::string randomAlphanumeric(std::size_t length);

inline constexpr std::size_t kDocumentIdLength = 20;
inline constexpr std::size_t kUidLength = 28;

}  // namespace cloud

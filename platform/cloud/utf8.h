#pragma once

// UTF-8 as the store's texts and the program's arguments need it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cloud {

// The length of the well-formed UTF-8 sequence at s[i], or 0 when it is not one
// (overlong forms, surrogates and code points above U+10FFFF are not).
std::size_t utf8SequenceLength(std::string_view s, std::size_t i);
bool isValidUtf8(std::string_view s);
// Appends the code point (at most U+10FFFF, no surrogate) in UTF-8.
void appendUtf8(std::string& out, std::uint32_t cp);

}  // namespace cloud

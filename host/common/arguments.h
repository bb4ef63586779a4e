#pragma once

// The command-line arguments after the program name, as UTF-8 texts. An argument
// that is not valid text becomes an empty text and keeps its place.

#include <string>
#include <string_view>
#include <vector>

namespace host {

// argv as the C runtime passes it on this platform (bytes that should be UTF-8).
std::vector<std::string> collectArguments(int argc, const char* const* argv);

bool isValidUtf8(std::string_view text);

// UTF-16 to UTF-8, rejecting unpaired surrogates: an invalid or null text gives "".
std::string WideToUtf8(const char16_t* text);

}  // namespace host

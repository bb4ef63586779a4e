/*
 * Turns command-line input into UTF-8 argument texts. Argv bytes are checked and kept or blanked,
 * and UTF-16 text is re-encoded one code point at a time. Any malformed input gives "" rather than
 * a partial text.
 */
#include "arguments.h"

#include "utf8.h"

namespace host {

bool isValidUtf8(std::string_view text) { return cloud::isValidUtf8(text); }

std::vector<std::string> collectArguments(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i] ? argv[i] : "";
        // Each argument keeps its position: for argv {"prog", "a", <invalid bytes>} the result is
        // {"a", ""}.
        args.emplace_back(isValidUtf8(a) ? std::string(a) : std::string());
    }
    return args;
}

std::string WideToUtf8(const char16_t* text) {
    if (!text) return {};
    std::string out;
    for (const char16_t* p = text; *p; ++p) {
        char32_t cp = *p;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            const char16_t low = p[1];
            // A high surrogate must be followed by a low one; at the end of the text, p[1] is the
            // terminator 0, which also fails this test.
            if (low < 0xDC00 || low > 0xDFFF) return {};
            // For example, high 0xD83D with low 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600, and ++p then skips the low half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            ++p;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return {};
        }
        cloud::appendUtf8(out, cp);
    }
    return out;
}

}  // namespace host

/*
 * Splits a wide command line the way the system does and converts each argument after the program
 * name to UTF-8.
 */
#include "command_line.h"

#include <windows.h>

#include <shellapi.h>  // after windows.h, which it needs

#include "arguments.h"

namespace host {

std::vector<std::string> CollectArguments() { return CollectArguments(GetCommandLineW()); }

std::vector<std::string> CollectArguments(const wchar_t* commandLine) {
    // The reinterpret_cast below relies on wchar_t and char16_t having the same size.
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wide characters");
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(commandLine, &count);
    // A failed split gives no arguments at all.
    if (!arguments) return {};
    std::vector<std::string> result;
    // Index 0 is the program name. An argument with unpaired surrogates becomes "" in its place.
    for (int i = 1; i < count; ++i) result.push_back(WideToUtf8(reinterpret_cast<const char16_t*>(arguments[i])));
    // The array comes from CommandLineToArgvW and is released only after every argument has been
    // converted.
    LocalFree(arguments);
    return result;
}

}  // namespace host

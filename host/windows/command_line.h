#pragma once

// The program's command-line arguments after the program name, as UTF-8 texts;
// an argument that is not valid UTF-16 becomes "" and keeps its place.

#include <string>
#include <vector>

namespace host {

// From the process's own command line.
std::vector<std::string> CollectArguments();
// From the given command line, split as the system splits the process's own.
std::vector<std::string> CollectArguments(const wchar_t* commandLine);

}  // namespace host

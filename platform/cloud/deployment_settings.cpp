/*
 * Resolves where the program keeps its store and session file, plus a support address and a
 * payment payee. A settings file is looked for beside the program, then in the user config folder.
 * Each setting comes from its environment variable first, then the file's key, then a built-in
 * default. The XDG variables choose the data and config folders, which fall back under HOME or the
 * temp directory.
 */
#include "deployment_settings.h"

#include <cstdlib>
#include <fstream>
#include <map>

#include "store_backend.h"

namespace cloud {
namespace {

const char* kDefaultSupportEmail = "support@zorvanta.app";
const char* kDefaultUpiPayee = "zorvanta@upi";

// An unset or empty HOME falls back to the system temp directory.
std::filesystem::path homeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? std::filesystem::path(home) : std::filesystem::temp_directory_path();
}

// Only a non-empty, absolute value counts; a relative or empty one gives HOME joined with
// fallback.
std::filesystem::path xdgFolder(const char* variable, const char* fallback) {
    const char* v = std::getenv(variable);
    if (v && *v && std::filesystem::path(v).is_absolute()) return v;
    return homeFolder() / fallback;
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// A value without its trailing comment: a ';' at the start or after white space begins one
// ("path=x.db   ; or ZORVANTA_STORE" gives "x.db"); a ';' inside a word stays.
std::string withoutComment(const std::string& value) {
    // For example, "a;b ; c" gives "a;b": the first ';' follows a letter and stays, while the
    // second follows a space, so the value ends there and is trimmed.
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == ';' && (i == 0 || value[i - 1] == ' ' || value[i - 1] == '\t')) return trim(value.substr(0, i));
    }
    return value;
}

// "section/key" -> value; a line starting with ';' or '#' is a comment, and so is a ';'
// after a value.
std::map<std::string, std::string> readIni(const std::filesystem::path& file) {
    std::map<std::string, std::string> values;
    std::ifstream in(file);
    std::string line, section;
    while (std::getline(in, line)) {
        line = trim(line);
        // The check runs after trimming, so indented comments and blank lines are skipped too.
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            section = trim(line.substr(1, line.size() - 2));
            continue;
        }
        const auto eq = line.find('=');
        // Lines without '=' are ignored. A key before any section header is stored as "/key",
        // since section is still empty.
        if (eq == std::string::npos) continue;
        // A repeated key keeps its last value.
        values[section + "/" + trim(line.substr(0, eq))] = withoutComment(trim(line.substr(eq + 1)));
    }
    return values;
}

std::string pick(const char* env, const std::map<std::string, std::string>& ini, const std::string& key, const std::string& fallback) {
    // An empty environment variable counts as unset, and an empty file value falls through to the
    // default.
    if (const char* v = std::getenv(env); v && *v) return v;
    if (auto it = ini.find(key); it != ini.end() && !it->second.empty()) return it->second;
    return fallback;
}

}  // namespace

std::filesystem::path defaultStorePath() { return xdgFolder("XDG_DATA_HOME", ".local/share") / "zorvanta" / "zorvanta.db"; }

std::filesystem::path userConfigFolder() { return xdgFolder("XDG_CONFIG_HOME", ".config") / "zorvanta"; }

DeploymentSettings loadDeploymentSettings(const std::filesystem::path& programDir) {
    DeploymentSettings s;
    std::error_code ec;
    // The first existing regular file wins. The error_code overload makes an unreadable path count
    // as absent instead of throwing.
    for (const auto& candidate : {programDir / "zorvanta.ini", userConfigFolder() / "zorvanta.ini"}) {
        if (!candidate.empty() && std::filesystem::is_regular_file(candidate, ec)) {
            s.settingsFile = candidate;
            break;
        }
    }
    const auto ini = s.settingsFile.empty() ? std::map<std::string, std::string>{} : readIni(s.settingsFile);
    std::filesystem::path store = pick("ZORVANTA_STORE", ini, "store/path", "");
    if (store.empty()) {
        store = defaultStorePath();
    } else if (store.is_relative() && !isServerLocation(store.string()) && !s.settingsFile.empty() && !std::getenv("ZORVANTA_STORE")) {
        // Only a relative, non-server path that came from the settings file, not from the
        // environment, is joined to that file's folder. For example, store/path=data/s.db in
        // /etc/app/s.ini gives /etc/app/data/s.db; a path from the environment stays as given.
        store = s.settingsFile.parent_path() / store;  // relative to the file that names it
    }
    s.storePath = store;
    s.supportEmail = pick("ZORVANTA_SUPPORT_EMAIL", ini, "support/email", kDefaultSupportEmail);
    s.upiPayee = pick("ZORVANTA_UPI_PAYEE", ini, "payments/upi_payee", kDefaultUpiPayee);
    // The session file always sits in the user config folder, whichever settings file was found.
    s.sessionFile = userConfigFolder() / "session";
    return s;
}

}  // namespace cloud

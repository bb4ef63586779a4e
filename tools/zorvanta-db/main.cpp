// zorvanta-db: the maintenance console of the document store. It keeps the records
// the app reads but never writes (the "admin" collection, for one) and creates
// accounts without going through the app.
//
// Every argument is checked before the store is opened, so a typo never creates or
// changes a store. Exit codes: 0 done, 1 the operation failed, 2 the command line
// was wrong.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <termios.h>
#include <unistd.h>

#include "auth_service.h"
#include "deployment_settings.h"
#include "document.h"
#include "error.h"
#include "json.h"
#include "store_backend.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kAdminCollection = "admin";

constexpr const char* kHelp = R"(Usage: zorvanta-db [--store PATH] COMMAND ...

Maintenance console of the Zorvanta document store.

Commands:
  get PATH                 print the document's data as JSON (PATH is collection/id)
  set PATH JSON            create the document or replace it as a whole
  update PATH JSON         change only the given fields of an existing document
  delete PATH              remove the document
  list COLLECTION          one line per document, ordered by id: the id, then its JSON
  add-admin EMAIL          add a document {"email": EMAIL} to the "admin" collection
  create-account EMAIL     create an account; the password is read as one line from
                           standard input, never from the command line; prints the uid
  help                     show this text

Options:
  --store PATH             the store file; otherwise ZORVANTA_STORE, then zorvanta.ini
                           beside the program or in ~/.config/zorvanta, then
                           ~/.local/share/zorvanta/zorvanta.db

JSON values beyond plain JSON:
  {"$timestamp": "2026-12-16T05:31:38.123456Z"}   {"$bytes": "<base64>"}
  {"$serverTimestamp": true}                       {"$arrayUnion": [ ... ]}
  Numbers without '.' or an exponent are integers; 250.0 is a double.

Exit status: 0 done, 1 the operation failed, 2 the command line was wrong.
)";

// The command line is wrong: exit 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The operation could not be done: exit 1.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct CommandInfo {
    const char* name;
    std::vector<const char*> params;
    bool writes;  // may create the store; the others need an existing one
};

const std::vector<CommandInfo>& commands() {
    static const std::vector<CommandInfo> list = {
        {"get", {"PATH"}, false},
        {"set", {"PATH", "JSON"}, true},
        {"update", {"PATH", "JSON"}, false},
        {"delete", {"PATH"}, false},
        {"list", {"COLLECTION"}, false},
        {"add-admin", {"EMAIL"}, true},
        {"create-account", {"EMAIL"}, true},
    };
    return list;
}

std::string usageOf(const CommandInfo& c) {
    std::string s = std::string("zorvanta-db ") + c.name;
    for (const char* p : c.params) s += std::string(" ") + p;
    return s;
}

struct CommandLine {
    std::optional<fs::path> store;
    std::string command;
    std::vector<std::string> args;
};

CommandLine parseCommandLine(int argc, char** argv) {
    CommandLine cl;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--") {
                optionsEnded = true;
            } else if (arg == "--store" || arg.rfind("--store=", 0) == 0) {
                std::string value;
                if (arg == "--store") {
                    if (i + 1 >= argc) throw UsageError("--store needs a PATH");
                    value = argv[++i];
                } else {
                    value = arg.substr(8);
                }
                if (value.empty()) throw UsageError("--store needs a PATH");
                cl.store = value;
            } else if (arg == "--help" || arg == "-h") {
                cl.command = "help";
            } else {
                throw UsageError("unknown option '" + arg + "' (see zorvanta-db help)");
            }
            continue;
        }
        if (cl.command.empty())
            cl.command = arg;
        else
            cl.args.push_back(arg);
    }
    return cl;
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Store errors and JSON errors carry their own wording; keep them to one line.
std::string oneLine(std::string s) {
    std::replace(s.begin(), s.end(), '\n', ' ');
    return s;
}

cloud::DocumentPath documentPathArg(const std::string& text) {
    try {
        return cloud::DocumentPath::parse(text);
    } catch (const cloud::Error& e) {
        throw UsageError(e.message());
    }
}

cloud::Map jsonObjectArg(const std::string& text) {
    try {
        return cloud::parseJsonObject(text);
    } catch (const cloud::Error& e) {
        throw UsageError(e.message());
    }
}

std::string emailArg(const std::string& text) {
    std::string email = trim(text);
    if (email.empty()) throw UsageError("the e-mail address is empty");
    return email;
}

// One line from standard input, without its line ending. On a terminal the
// password is asked for and not echoed.
std::string readPassword() {
    const bool terminal = isatty(STDIN_FILENO) == 1;
    termios saved{};
    bool echoOff = false;
    if (terminal) {
        std::cerr << "Password: " << std::flush;
        if (tcgetattr(STDIN_FILENO, &saved) == 0) {
            termios quiet = saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            echoOff = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    std::string password;
    const bool got = static_cast<bool>(std::getline(std::cin, password));
    if (echoOff) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    if (terminal) std::cerr << '\n';
    if (!got && password.empty()) throw UsageError("no password on standard input (create-account reads it as one line)");
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return password;
}

fs::path programFolder(const char* argv0) {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec && argv0 && std::string(argv0).find('/') != std::string::npos) self = fs::absolute(argv0, ec);
    return ec ? fs::path() : self.parent_path();
}

std::unique_ptr<cloud::StoreBackend> openStore(const CommandLine& cl, const CommandInfo& command, const char* argv0) {
    const fs::path path = cl.store ? *cl.store : cloud::loadDeploymentSettings(programFolder(argv0)).storePath;
    if (cloud::isServerLocation(path.string())) return cloud::openPostgresStore(path.string());
    std::error_code ec;
    if (!command.writes) {
        // Reading or changing what is not there must not leave an empty store behind.
        if (!fs::exists(path, ec)) throw Failure("No store at " + path.string());
    } else if (path.has_parent_path() && !fs::exists(path.parent_path(), ec)) {
        fs::create_directories(path.parent_path(), ec);
        if (ec) throw Failure("Cannot create the folder " + path.parent_path().string() + ": " + ec.message());
    }
    return cloud::openSqliteStore(path.string());
}

const CommandInfo& findCommand(const CommandLine& cl) {
    if (cl.command.empty()) throw UsageError("no command given (see zorvanta-db help)");
    const auto& list = commands();
    const auto it = std::find_if(list.begin(), list.end(), [&](const CommandInfo& c) { return cl.command == c.name; });
    if (it == list.end()) throw UsageError("unknown command '" + cl.command + "' (see zorvanta-db help)");
    if (cl.args.size() < it->params.size())
        throw UsageError(std::string("missing arguments; usage: ") + usageOf(*it));
    if (cl.args.size() > it->params.size())
        throw UsageError(std::string("too many arguments; usage: ") + usageOf(*it));
    return *it;
}

int run(int argc, char** argv) {
    const CommandLine cl = parseCommandLine(argc, argv);
    if (cl.command == "help") {
        std::cout << kHelp;
        return 0;
    }
    const CommandInfo& command = findCommand(cl);
    const std::string& name = cl.command;
    const auto& args = cl.args;

    // Everything the command needs from the command line (and the password) is
    // checked and gathered before the store is touched.
    std::optional<cloud::DocumentPath> path;
    cloud::Map data;
    std::string collection, email, password;
    if (name == "get" || name == "delete" || name == "set" || name == "update") path = documentPathArg(args[0]);
    if (name == "set" || name == "update") data = jsonObjectArg(args[1]);
    if (name == "list") {
        collection = args[0];
        try {
            cloud::validateSegment(collection, "collection name");
        } catch (const cloud::Error& e) {
            throw UsageError(e.message());
        }
    }
    if (name == "add-admin" || name == "create-account") email = emailArg(args[0]);
    if (name == "create-account") password = readPassword();

    const auto backend = openStore(cl, command, argv[0]);
    cloud::Database& db = backend->database();

    if (name == "get") {
        const auto snapshot = db.get(*path);
        if (!snapshot.exists) throw Failure("No document at " + path->toString());
        std::cout << cloud::toJson(snapshot.data, true) << '\n';
    } else if (name == "set") {
        db.commit({cloud::Write::set(*path, std::move(data))});
    } else if (name == "update") {
        try {
            db.commit({cloud::Write::update(*path, std::move(data))});
        } catch (const cloud::Error& e) {
            if (e.code() == cloud::code::kNotFound) throw Failure("No document at " + path->toString());
            throw;
        }
    } else if (name == "delete") {
        if (!db.get(*path).exists) throw Failure("No document at " + path->toString());
        db.commit({cloud::Write::remove(*path)});
    } else if (name == "list") {
        auto result = db.query(cloud::Query{collection});
        auto& docs = result.documents;
        std::sort(docs.begin(), docs.end(), [](const auto& a, const auto& b) { return a.id() < b.id(); });
        for (const auto& doc : docs) std::cout << doc.id() << ' ' << cloud::toJson(doc.data) << '\n';
    } else if (name == "add-admin") {
        const auto added = cloud::addDocument(db, kAdminCollection, cloud::Map{{"email", email}});
        std::cout << added.toString() << '\n';
    } else if (name == "create-account") {
        const auto user = cloud::createAccount(backend->accounts(), email, password);
        std::cout << user.uid << '\n';
    }

    std::cout.flush();
    if (!std::cout) throw Failure("cannot write the output");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const UsageError& e) {
        std::cerr << "zorvanta-db: " << oneLine(e.what()) << '\n';
        return 2;
    } catch (const Failure& e) {
        std::cerr << "zorvanta-db: " << oneLine(e.what()) << '\n';
        return 1;
    } catch (const cloud::Error& e) {
        std::cerr << "zorvanta-db: " << oneLine(e.message()) << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "zorvanta-db: " << oneLine(e.what()) << '\n';
        return 1;
    }
}

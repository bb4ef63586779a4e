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
#include "server_limits.h"
#include "store_backend.h"
#include "store_folder.h"
#include "utf8.h"
#include "write_apply.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kAdminCollection = "admin";
// A listing writes its lines in pieces of about this size.
constexpr std::size_t kOutputChunk = 64 * 1024;

constexpr const char* kHelp = R"(Usage: zorvanta-db [--store PATH] COMMAND ...

Maintenance console of the Zorvanta document store.

Commands:
  get PATH                 print the document's data as JSON (PATH is collection/id)
  set PATH JSON            create the document or replace it as a whole
  update PATH JSON         change only the given fields of an existing document
  delete PATH              remove the document
  list COLLECTION          one line per document, ordered by id: the id, then its JSON;
                           a damaged document is reported and the listing goes on
                           (exit status 1), as is damage that may have hidden documents
                           from the listing (after its last line)
  check                    read the whole store and report what is damaged, one line
                           each (exit status 1): SQLite's own check of the file, then
                           every document, every part list and every index row
  add-admin EMAIL          add a document {"email": EMAIL} to the "admin" collection,
                           EMAIL trimmed and case folded, once however it is spelt
  create-account EMAIL     create an account; the password is read as one line from
                           standard input, never from the command line; prints the uid
  help                     show this text

Options:
  --store PATH             the store file; otherwise ZORVANTA_STORE, then zorvanta.ini
                           beside the program or in ~/.config/zorvanta, then
                           ~/.local/share/zorvanta/zorvanta.db

get, list and check open the store read-only. When the log SQLite keeps beside it is
damaged, they say how many commits cannot be read (exit status 1) and leave it as it is.

JSON values beyond plain JSON:
  {"$timestamp": "2026-12-16T05:31:38.123456Z"}   {"$bytes": "<base64>"}
  {"$serverTimestamp": true}                       {"$arrayUnion": [ ... ]}
  Numbers without '.' or an exponent are integers; 250.0 is a double. NaN, Infinity
  and numbers beyond a double or that would become 0 (1e-400) are refused, as are
  ids and collection names with control characters or that are not UTF-8.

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

// What a command needs of the store.
enum class StoreUse {
    Read,    // an existing store, opened for reading only
    Change,  // an existing store
    Create,  // created, with its folders, when absent
};

struct CommandInfo {
    const char* name;
    std::vector<const char*> params;
    StoreUse use;
};

const std::vector<CommandInfo>& commands() {
    static const std::vector<CommandInfo> list = {
        {"get", {"PATH"}, StoreUse::Read},
        {"set", {"PATH", "JSON"}, StoreUse::Create},
        {"update", {"PATH", "JSON"}, StoreUse::Change},
        {"delete", {"PATH"}, StoreUse::Change},
        {"list", {"COLLECTION"}, StoreUse::Read},
        {"check", {}, StoreUse::Read},
        {"add-admin", {"EMAIL"}, StoreUse::Create},
        {"create-account", {"EMAIL"}, StoreUse::Create},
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

// A name a write gives the store must print as it is, on one line (a listing shows one
// document a line): no control character (C0, DEL or C1) and nothing that is not UTF-8.
// Reads and deletes still reach a name an earlier version let in.
void checkStoredName(const std::string& name, const char* what) {
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t n = cloud::utf8SequenceLength(name, i);
        if (n == 0) throw UsageError(std::string("the ") + what + " is not valid UTF-8");
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F || (c == 0xC2 && static_cast<unsigned char>(name[i + 1]) < 0xA0))
            throw UsageError(std::string("the ") + what + " holds a control character");
        i += n;
    }
}

// Runs a check of the library; what it refuses is a command-line error.
template <class F>
auto checked(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const cloud::Error& e) {
        throw UsageError(e.message());
    }
}

cloud::Map jsonObjectArg(const std::string& text) {
    return checked([&] { return cloud::parseJsonObject(text); });
}

std::string emailArg(const std::string& text) {
    std::string email = trim(text);
    if (email.empty()) throw UsageError("the e-mail address is empty");
    checked([&] { cloud::checkEmailAddress(email); });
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
    if (cloud::isServerLocation(path.string())) {
        auto server = cloud::openPostgresStore(path.string());
        zdb::warnAboutMissingServerLimits(path.string());
        return server;
    }
    std::error_code ec;
    if (command.use != StoreUse::Create) {
        // Reading or changing what is not there must not leave an empty store behind.
        if (!fs::exists(path, ec)) throw Failure("No store at " + path.string());
    } else if (path.has_parent_path() && !fs::exists(path.parent_path(), ec)) {
        cloud::createStoreFolder(path.parent_path());
    }
    return cloud::openSqliteStore(path.string(), command.use == StoreUse::Read ? cloud::StoreAccess::Read : cloud::StoreAccess::ReadWrite);
}

// There, readable or not: a damaged document is there to be deleted.
bool documentIsThere(cloud::Database& db, const cloud::DocumentPath& path) {
    try {
        return db.get(path).exists;
    } catch (const cloud::Error& e) {
        if (e.code() == cloud::code::kDataLoss) return true;
        throw;
    }
}

const CommandInfo& findCommand(const CommandLine& cl) {
    if (cl.command.empty()) throw UsageError("no command given (see zorvanta-db help)");
    const auto& list = commands();
    const auto it = std::find_if(list.begin(), list.end(), [&](const CommandInfo& c) { return cl.command == c.name; });
    if (it == list.end()) throw UsageError("unknown command '" + cl.command + "' (see zorvanta-db help)");
    if (cl.args.size() < it->params.size()) throw UsageError(std::string("missing arguments; usage: ") + usageOf(*it));
    if (cl.args.size() > it->params.size()) throw UsageError(std::string("too many arguments; usage: ") + usageOf(*it));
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
    std::string collection, email, password;
    if (name == "get" || name == "delete" || name == "set" || name == "update") path = documentPathArg(args[0]);
    if (name == "set" || name == "update") {
        checkStoredName(path->collection, "collection name");
        checkStoredName(path->id, "document id");
    }
    std::optional<cloud::Write> write;
    if (name == "set") write = cloud::Write::set(*path, jsonObjectArg(args[1]));
    if (name == "update") write = cloud::Write::update(*path, jsonObjectArg(args[1]));
    if (write) checked([&] { cloud::validateWrite(*write); });
    if (name == "list") {
        collection = args[0];
        checked([&] { cloud::validateSegment(collection, "collection name"); });
    }
    if (name == "add-admin" || name == "create-account") email = emailArg(args[0]);
    if (name == "create-account") {
        password = readPassword();
        checked([&] { cloud::checkNewAccount(email, password); });
    }

    const auto backend = openStore(cl, command, argv[0]);
    cloud::Database& db = backend->database();
    // What a read cannot show is said before what it shows, and fails the command.
    const std::string damageBehindReads = name == "check" ? std::string() : backend->damageBehindReads();
    if (!damageBehindReads.empty()) std::cerr << "zorvanta-db: " << oneLine(damageBehindReads) << '\n';

    if (name == "get") {
        const auto snapshot = db.get(*path);
        if (!snapshot.exists) throw Failure("No document at " + path->toString());
        std::cout << cloud::toJson(snapshot.data, true) << '\n';
    } else if (name == "set") {
        db.commit({std::move(*write)});
    } else if (name == "update") {
        try {
            db.commit({std::move(*write)});
        } catch (const cloud::Error& e) {
            if (e.code() == cloud::code::kNotFound) throw Failure("No document at " + path->toString());
            throw;
        }
    } else if (name == "delete") {
        if (!documentIsThere(db, *path)) throw Failure("No document at " + path->toString());
        db.commit({cloud::Write::remove(*path)});
    } else if (name == "list") {
        // Each document is written as it is read, from its stored form: the listing holds one
        // at a time. A damaged one is reported and the listing goes on; the exit status tells.
        bool damaged = false;
        std::string lines;
        auto writeLines = [&] {
            std::cout.write(lines.data(), static_cast<std::streamsize>(lines.size()));
            lines.clear();
        };
        auto listOne = [&](const cloud::EncodedDocument& doc) {
            const std::size_t start = lines.size();
            lines.append(doc.path.id).append(1, ' ');
            try {
                cloud::appendJsonOfEncodedMap(lines, doc.data);
            } catch (const cloud::Error&) {
                lines.resize(start);
                writeLines();
                std::cout.flush();
                // The decoder names the damage as every other read does.
                std::string damage = "The document " + doc.path.toString() + " is damaged";
                try {
                    cloud::decodeDocument(doc.path, doc.data);
                } catch (const cloud::Error& e) {
                    damage = e.message();
                }
                std::cerr << "zorvanta-db: " << oneLine(damage) << '\n';
                damaged = true;
                return false;
            }
            lines.push_back('\n');
            if (lines.size() >= kOutputChunk) writeLines();
            return true;
        };
        try {
            db.forEachDocument(collection, listOne);
        } catch (...) {
            writeLines();  // what was listed, before the damage that ends the listing is told
            throw;
        }
        writeLines();
        if (damaged) {
            std::cout.flush();
            return 1;
        }
    } else if (name == "check") {
        const cloud::StoreCheck found = backend->check();
        for (const auto& problem : found.problems) std::cout << oneLine(problem) << '\n';
        std::cout.flush();
        if (!found.problems.empty())
            throw Failure("The store " + backend->location() + " is damaged: " + std::to_string(found.problems.size()) +
                          (found.problems.size() == 1 ? " problem" : " problems") + " found");
        std::cout << "The store " << backend->location() << " is whole: " << found.documents << " documents, " << found.indexRows
                  << " index rows and " << found.parts << " parts checked\n";
    } else if (name == "add-admin") {
        // Listed in the form addresses are keyed in (trimmed, case folded), once however it
        // is spelt: the server decides who is an administrator by that key, and the login
        // page finds the record when the address is typed in that form.
        const std::string key = cloud::emailKey(email);
        for (const auto& listed : db.listCollection(kAdminCollection)) {
            const cloud::Value* e = listed.snapshot.data.find("email");
            if (listed.damage.empty() && e && e->isText() && cloud::emailKey(e->asText()) == key)
                throw Failure(email + " is already listed in \"" + kAdminCollection + "\" (" + listed.snapshot.id() + ")");
        }
        const auto added = cloud::addDocument(db, kAdminCollection, cloud::Map{{"email", key}});
        std::cout << added.toString() << '\n';
    } else if (name == "create-account") {
        const auto user = cloud::createAccount(backend->accounts(), email, password);
        std::cout << user.uid << '\n';
    }

    std::cout.flush();
    if (!std::cout) throw Failure("cannot write the output");
    return damageBehindReads.empty() ? 0 : 1;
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

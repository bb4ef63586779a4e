// Runs the built zorvanta-db against a store in a temporary folder and checks what it
// prints, how it exits and what it leaves in the store.

#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <grp.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "auth_service.h"
#include "error.h"
#include "store_backend.h"
#include "temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs SQL on a file through a connection of its own, as a damaging or foreign
// program would.
void rawSql(const fs::path& path, const std::string& sql) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(raw);
}

unsigned modeOf(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777u : 0u;
}

class ZorvantaDb : public testing::Test {
protected:
    // Runs zorvanta-db with `--store <tmp>/x.db` in front of `args`.
    Result db(std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.begin(), {"--store", store_.string()});
        return run(args, input);
    }

    // Runs zorvanta-db as given. The child sees a home and XDG folders inside the
    // temporary folder, so a store it falls back to never lands in the real home.
    Result run(const std::vector<std::string>& args, const std::string& input = "", const std::map<std::string, std::string>& env = {}) {
        const fs::path in = dir_ / "stdin", out = dir_ / "stdout", err = dir_ / "stderr";
        std::ofstream(in, std::ios::binary) << input;

        std::vector<std::string> envStrings;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("ZORVANTA_", 0) == 0 || entry.rfind("XDG_", 0) == 0 || entry.rfind("HOME=", 0) == 0) continue;
            envStrings.push_back(entry);
        }
        envStrings.push_back("HOME=" + (dir_ / "home").string());
        envStrings.push_back("XDG_DATA_HOME=" + (dir_ / "data").string());
        envStrings.push_back("XDG_CONFIG_HOME=" + (dir_ / "config").string());
        for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);

        std::vector<std::string> argStrings{ZORVANTA_DB_PATH};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv, envp;
        for (auto& a : argStrings) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : envStrings) envp.push_back(e.data());
        envp.push_back(nullptr);

        const pid_t pid = fork();
        if (pid == 0) {
            const int fin = open(in.c_str(), O_RDONLY);
            const int fout = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int ferr = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fin < 0 || fout < 0 || ferr < 0) _exit(126);
            dup2(fin, 0);
            dup2(fout, 1);
            dup2(ferr, 2);
            // Root reads every file regardless of its mode: run as nobody to see what a user sees.
            if (unprivileged_ && geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(125);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        Result r;
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
        r.out = readFile(out);
        r.err = readFile(err);
        return r;
    }

    // The bytes of the store and of the files SQLite keeps beside it.
    std::string storeBytes() const {
        std::string all;
        for (const auto& entry : fs::directory_iterator(dir_))
            if (entry.path().filename().string().rfind(store_.filename().string(), 0) == 0) all += readFile(entry.path());
        return all;
    }

    TempDir tmp_;
    bool unprivileged_ = false;
    const fs::path dir_ = tmp_.path();
    const fs::path store_ = dir_ / "x.db";
};

// Fails with the output when a command does not succeed.
void expectOk(const Result& r) { EXPECT_EQ(r.exitCode, 0) << "stdout: " << r.out << "\nstderr: " << r.err; }

void expectError(const Result& r, int exitCode, const std::string& message) {
    EXPECT_EQ(r.exitCode, exitCode) << r.err;
    EXPECT_EQ(r.err, "zorvanta-db: " + message + "\n");
    EXPECT_EQ(r.out, "");
}

TEST_F(ZorvantaDb, SetThenGetKeepsOrderTypesAndText) {
    expectOk(db(
        {"set", "players/p1",
         R"({"name":"Ash\u00e9","score":250.0,"level":3,"tags":["a",1.5],"at":{"$timestamp":"2026-12-16T11:01:38.5+05:30"},"none":null})"}));
    const Result r = db({"get", "players/p1"});
    expectOk(r);
    EXPECT_EQ(r.out,
              "{\n"
              "  \"name\": \"Ash\xC3\xA9\",\n"
              "  \"score\": 250.0,\n"
              "  \"level\": 3,\n"
              "  \"tags\": [\n"
              "    \"a\",\n"
              "    1.5\n"
              "  ],\n"
              "  \"at\": {\"$timestamp\": \"2026-12-16T05:31:38.500000Z\"},\n"
              "  \"none\": null\n"
              "}\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(ZorvantaDb, SetReplacesUpdateMergesDeleteRemoves) {
    expectOk(db({"set", "c/d", R"({"a":1,"b":2})"}));
    expectOk(db({"set", "c/d", R"({"b":3})"}));
    EXPECT_EQ(db({"get", "c/d"}).out, "{\n  \"b\": 3\n}\n");

    expectOk(db({"update", "c/d", R"({"a":"x","at":{"$serverTimestamp":true}})"}));
    const Result updated = db({"list", "c"});
    expectOk(updated);
    EXPECT_TRUE(std::regex_match(updated.out, std::regex(R"(d \{"b":3,"a":"x","at":\{"\$timestamp":"\d{4}-.*Z"\}\}\n)"))) << updated.out;

    expectOk(db({"delete", "c/d"}));
    expectError(db({"get", "c/d"}), 1, "No document at c/d");
    expectError(db({"delete", "c/d"}), 1, "No document at c/d");
    expectError(db({"update", "c/d", R"({"a":1})"}), 1, "No document at c/d");
    // The failed update did not create the document.
    EXPECT_EQ(db({"list", "c"}).out, "");
}

TEST_F(ZorvantaDb, ListIsOrderedByIdAndKeepsToItsCollection) {
    for (const char* id : {"m", "B", "a", "z"}) expectOk(db({"set", std::string("c/") + id, R"({"k":")" + std::string(id) + "\"}"}));
    expectOk(db({"set", "other/x", "{}"}));
    const Result r = db({"list", "c"});
    expectOk(r);
    EXPECT_EQ(r.out, "B {\"k\":\"B\"}\na {\"k\":\"a\"}\nm {\"k\":\"m\"}\nz {\"k\":\"z\"}\n");
    EXPECT_EQ(db({"list", "nothing-here"}).out, "");
}

TEST_F(ZorvantaDb, AddAdminStoresTheAddressInItsKeyedForm) {
    const Result added = db({"add-admin", "  Boss@Example.com \t"});
    expectOk(added);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(added.out, m, std::regex(R"(admin/([A-Za-z0-9]{20})\n)"))) << added.out;
    EXPECT_EQ(db({"list", "admin"}).out, m[1].str() + " {\"email\":\"boss@example.com\"}\n");
}

TEST_F(ZorvantaDb, AddAdminListsAnAddressOnceHoweverItIsSpelt) {
    const Result first = db({"add-admin", "boss@example.com"});
    expectOk(first);
    for (const char* spelling : {" boss@example.com ", "Boss@example.com", "BOSS@EXAMPLE.COM"}) {
        const Result again = db({"add-admin", spelling});
        EXPECT_EQ(again.exitCode, 1) << spelling;
        EXPECT_NE(again.err.find("is already listed"), std::string::npos) << again.err;
    }
    // A record an earlier console stored as typed counts too.
    expectOk(db({"set", "admin/old", R"({"email":"Chief@Example.com"})"}));
    EXPECT_EQ(db({"add-admin", "chief@example.com"}).exitCode, 1);
    const std::string listed = db({"list", "admin"}).out;
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 2) << listed;
}

TEST_F(ZorvantaDb, CreateAccountReadsOneLineOfPasswordFromStdin) {
    const struct {
        const char* email;
        const char* input;
    } cases[] = {
        {"one@example.com", "Corr3ct-Horse\n"},
        {"two@example.com", "Corr3ct-Horse"},
        {"three@example.com", "Corr3ct-Horse\r\nsecond line is ignored\n"},
    };
    for (const auto& c : cases) {
        const Result r = db({"create-account", c.email}, c.input);
        expectOk(r);
        EXPECT_TRUE(std::regex_match(r.out, std::regex(R"([A-Za-z0-9]{28}\n)"))) << r.out;
        EXPECT_EQ(r.err.find("Corr3ct"), std::string::npos);
    }
    EXPECT_EQ(storeBytes().find("Corr3ct-Horse"), std::string::npos);

    // The password is exactly the line, without its ending.
    const auto backend = cloud::openSqliteStore(store_.string());
    for (const auto& c : cases) {
        EXPECT_NO_THROW(cloud::verifyCredentials(backend->accounts(), c.email, "Corr3ct-Horse")) << c.email;
        EXPECT_THROW(cloud::verifyCredentials(backend->accounts(), c.email, "Corr3ct-Horse\n"), cloud::Error);
    }
}

TEST_F(ZorvantaDb, CreateAccountFailuresSayWhy) {
    expectOk(db({"create-account", "dup@example.com"}, "Passw0rd!\n"));
    const Result dup = db({"create-account", " DUP@example.com "}, "An0ther-pass\n");
    EXPECT_EQ(dup.exitCode, 1);
    EXPECT_EQ(dup.err.rfind("zorvanta-db: ", 0), 0u) << dup.err;

    const Result weak = db({"create-account", "weak@example.com"}, "abc\n");
    EXPECT_EQ(weak.exitCode, 2);
    EXPECT_EQ(weak.err.find("abc"), std::string::npos) << weak.err;

    expectError(db({"create-account", "none@example.com"}, ""), 2, "no password on standard input (create-account reads it as one line)");
}

// Wrong command lines fail before the store is touched: no store file appears.
TEST_F(ZorvantaDb, BadCommandLinesWriteNothing) {
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {{}, 2, "no command given (see zorvanta-db help)"},
        {{"frobnicate"}, 2, "unknown command 'frobnicate' (see zorvanta-db help)"},
        {{"--bogus", "list", "c"}, 2, "unknown option '--bogus' (see zorvanta-db help)"},
        {{"get"}, 2, "missing arguments; usage: zorvanta-db get PATH"},
        {{"set", "c/d"}, 2, "missing arguments; usage: zorvanta-db set PATH JSON"},
        {{"delete", "c/d", "c/e"}, 2, "too many arguments; usage: zorvanta-db delete PATH"},
        {{"set", "c/d", "{\"a\":"}, 2, "Malformed JSON at line 1, column 6: unexpected end of input"},
        {{"set", "c/d", "{\"a\":1,\"a\":2}"}, 2, "Malformed JSON at line 1, column 8: duplicate key \"a\""},
        {{"update", "c/d", "[1]"}, 2, "Malformed JSON at line 1, column 1: expected an object at the top level, found an array"},
        {{"set", "c/d", "{\"n\":18446744073709551616}"},
         2,
         "Malformed JSON at line 1, column 6: integer out of the 64-bit range (write a decimal point to store a double)"},
        {{"set", "nocollection", "{}"}, 2, "A document path has the form collection/id: nocollection"},
        {{"get", "c/d/e"}, 2, "The document id must not contain '/': d/e"},
        {{"delete", "/d"}, 2, "The collection name is empty"},
        {{"list", "a/b"}, 2, "The collection name must not contain '/': a/b"},
        {{"add-admin", "   "}, 2, "the e-mail address is empty"},
        {{"add-admin", "not an address"}, 2, "The email address is badly formatted."},
        {{"add-admin", "boss@localhost"}, 2, "The email address is badly formatted."},
        {{"create-account", ""}, 2, "the e-mail address is empty"},
        {{"get", "c/d"}, 1, "No store at " + store_.string()},
        {{"list", "c"}, 1, "No store at " + store_.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        expectError(db(c.args, "Passw0rd!\n"), c.exitCode, c.message);
        EXPECT_FALSE(fs::exists(store_));
    }
    expectError(run({"--store"}), 2, "--store needs a PATH");
}

TEST_F(ZorvantaDb, FailedWritesLeaveTheStoreAsItWas) {
    expectOk(db({"set", "c/d", R"({"a":1})"}));
    for (const char* json : {R"({"a":2,)", R"({"a":"\ud800"})", R"({"a":{"$timestamp":"yesterday"}})"}) {
        EXPECT_EQ(db({"set", "c/d", json}).exitCode, 2) << json;
        EXPECT_EQ(db({"update", "c/d", json}).exitCode, 2) << json;
    }
    EXPECT_EQ(db({"update", "c/d", R"({"a":[{"$serverTimestamp":true}]})"}).exitCode, 2);
    EXPECT_EQ(db({"list", "c"}).out, "d {\"a\":1}\n");

    // A file that is not a store is reported and left alone.
    const fs::path notStore = dir_ / "notes.txt";
    std::ofstream(notStore) << "just some notes\n";
    const Result r = run({"--store", notStore.string(), "set", "c/d", "{}"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind("zorvanta-db: ", 0), 0u) << r.err;
    EXPECT_EQ(readFile(notStore), "just some notes\n");
}

// What the console can check without the store fails before the store is opened:
// exit 2, and neither the store nor its folder appears.
TEST_F(ZorvantaDb, ChecksEverythingItCanBeforeOpeningTheStore) {
    const struct {
        std::vector<std::string> args;
        std::string input;
        std::string message;
    } cases[] = {
        {{"set", "c/d", R"({"":1})"}, "", "A field name cannot be empty"},
        {{"update", "c/d", R"({"a":[{"$serverTimestamp":true}]})"},
         "",
         "A server timestamp or array union cannot be placed inside an array (a)"},
        {{"set", "c/d", R"({"m":{"a":[1,{"$arrayUnion":[2]}]}})"},
         "",
         "A server timestamp or array union cannot be placed inside an array (m.a)"},
        {{"create-account", "short@example.com"}, "abc12\n", "Password should be at least 6 characters."},
        {{"create-account", "not-an-address"}, "Passw0rd!\n", "The email address is badly formatted."},
        {{"add-admin", "boss@example"}, "", "The email address is badly formatted."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        expectError(db(c.args, c.input), 2, c.message);
        EXPECT_FALSE(fs::exists(store_));
        expectError(run(c.args, c.input), 2, c.message);  // the default location in the data folder
        EXPECT_FALSE(fs::exists(dir_ / "data"));
    }
}

// A damaged document is named, skipped by a listing that goes on, and can be deleted.
TEST_F(ZorvantaDb, ADamagedDocumentIsReportedListedPastAndDeletable) {
    for (const char* id : {"a", "bad", "z"}) expectOk(db({"set", std::string("c/") + id, R"({"v":1})"}));
    rawSql(store_, "UPDATE documents SET data = x'05ff' WHERE collection = 'c' AND id = 'bad'");
    const std::string damage = "The document c/bad is damaged: Malformed encoded value: count beyond the end";

    expectError(db({"get", "c/bad"}), 1, damage);
    const Result listed = db({"list", "c"});
    EXPECT_EQ(listed.exitCode, 1);
    EXPECT_EQ(listed.out, "a {\"v\":1}\nz {\"v\":1}\n");
    EXPECT_EQ(listed.err, "zorvanta-db: " + damage + "\n");
    EXPECT_EQ(db({"update", "c/bad", R"({"v":2})"}).exitCode, 1);

    expectOk(db({"delete", "c/bad"}));
    const Result after = db({"list", "c"});
    expectOk(after);
    EXPECT_EQ(after.out, "a {\"v\":1}\nz {\"v\":1}\n");
    expectError(db({"delete", "c/bad"}), 1, "No document at c/bad");
}

// Another program's SQLite file is refused by every command without a byte changing.
TEST_F(ZorvantaDb, AForeignSqliteFileIsLeftByteForByte) {
    rawSql(store_, "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES ('keep me');");
    const std::string before = readFile(store_);
    const std::vector<std::vector<std::string>> commands = {{"get", "c/d"},          {"list", "c"},     {"set", "c/d", "{}"},
                                                            {"update", "c/d", "{}"}, {"delete", "c/d"}, {"add-admin", "a@example.com"}};
    for (const auto& args : commands) {
        SCOPED_TRACE(testing::PrintToString(args));
        expectError(db(args), 1, "The file " + store_.string() + " is not a Zorvanta store; it was left as it is");
        EXPECT_EQ(readFile(store_), before);
        EXPECT_FALSE(fs::exists(store_.string() + "-wal"));
    }
}

// get and list read a store the user may not write, and never make a store of anything.
TEST_F(ZorvantaDb, ReadsWorkOnAReadOnlyStoreAndNeverMakeOne) {
    expectOk(db({"set", "c/d", R"({"v":1})"}));
    const std::string before = readFile(store_);
    fs::permissions(store_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir_, fs::perms::all);  // the files SQLite keeps beside it can be made
    unprivileged_ = true;
    const Result got = db({"get", "c/d"});
    expectOk(got);
    EXPECT_EQ(got.out, "{\n  \"v\": 1\n}\n");
    const Result listed = db({"list", "c"});
    expectOk(listed);
    EXPECT_EQ(listed.out, "d {\"v\":1}\n");
    EXPECT_EQ(db({"set", "c/e", "{}"}).exitCode, 1);
    unprivileged_ = false;
    EXPECT_EQ(readFile(store_), before);

    const fs::path empty = dir_ / "empty.db";
    std::ofstream{empty};
    for (const char* command : {"get", "list"}) {
        const Result r = run({"--store", empty.string(), command, command == std::string("get") ? "c/d" : "c"});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.err, "zorvanta-db: The file " + empty.string() + " is not a Zorvanta store; it was left as it is\n");
        EXPECT_EQ(fs::file_size(empty), 0u);
    }
}

// What the store should not hold is refused before the store is opened (exit 2); a
// command refused after it (exit 1) changes nothing either: the store stays byte for byte.
TEST_F(ZorvantaDb, RefusedCommandsLeaveTheStoreByteForByte) {
    expectOk(db({"set", "c/d", R"({"a":1})"}));
    expectOk(db({"add-admin", "boss@example.com"}));
    expectOk(db({"create-account", "one@example.com"}, "Passw0rd!\n"));
    const std::string before = readFile(store_);
    const struct {
        std::vector<std::string> args;
        std::string message;
    } refused[] = {
        {{"set", "c/e", R"({"balance":Infinity})"},
         "Malformed JSON at line 1, column 12: Infinity is not a JSON number; the store keeps only finite numbers"},
        {{"set", "c/e", R"({"balance":-Infinity})"},
         "Malformed JSON at line 1, column 12: -Infinity is not a JSON number; the store keeps only finite numbers"},
        {{"update", "c/d", R"({"a":[1,{"b":NaN}]})"},
         "Malformed JSON at line 1, column 14: NaN is not a JSON number; the store keeps only finite numbers"},
        {{"set", "c/e", R"({"a":1e-400})"}, "Malformed JSON at line 1, column 6: number too small for a double (it would become 0)"},
        {{"update", "c/d", R"({"a":-1e400})"}, "Malformed JSON at line 1, column 6: number out of the range of a double"},
        {{"set", "c/a\nb", "{}"}, "the document id holds a control character"},
        {{"set", "c/\tb", "{}"}, "the document id holds a control character"},
        {{"update", "c/d\x7f", "{}"}, "the document id holds a control character"},
        {{"set", "c/a\xC2\x85", "{}"}, "the document id holds a control character"},  // U+0085, a C1 control
        {{"set", "c/a\xFF", "{}"}, "the document id is not valid UTF-8"},
        {{"set", "c/\xC3", "{}"}, "the document id is not valid UTF-8"},
        {{"set", "c\x1b[31m/d", "{}"}, "the collection name holds a control character"},
        {{"update", "\xED\xA0\x80/d", "{}"}, "the collection name is not valid UTF-8"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        expectError(db(c.args), 2, c.message);
        EXPECT_TRUE(readFile(store_) == before);
    }
    // A name beyond plain ASCII is a name like any other.
    const Result accented = db({"set", "c\xC3\xA9/\xE2\x82\xAC", R"({"a":2.5e-300})"});
    expectOk(accented);
    EXPECT_EQ(db({"get", "c\xC3\xA9/\xE2\x82\xAC"}).out, "{\n  \"a\": 2.5e-300\n}\n");
    const std::string after = readFile(store_);

    const std::vector<std::vector<std::string>> failing = {
        {"update", "c/missing", R"({"a":1})"}, {"delete", "c/missing"}, {"add-admin", "boss@example.com"}, {"get", "c/missing"}};
    for (const auto& args : failing) {
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_EQ(db(args).exitCode, 1);
        EXPECT_TRUE(readFile(store_) == after);
    }
    EXPECT_EQ(db({"create-account", "one@example.com"}, "Passw0rd!\n").exitCode, 1);
    EXPECT_TRUE(readFile(store_) == after);
}

void writeFile(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes; }

std::uint32_t bigEndian32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// A bit flipped in the log (as by a bad disk write): the reads say that commits cannot be
// read, and leave the log and the store as they were for whoever mends them.
TEST_F(ZorvantaDb, ReadsReportADamagedLogAndLeaveItAsItIs) {
    const fs::path copy = dir_ / "copy.db";
    std::string log;
    {
        // While a writer has the store open its commits stay in the log: a copy of both
        // files then is what a crash leaves.
        auto writer = cloud::openSqliteStore(store_.string());
        for (int i = 0; i < 60; ++i)
            writer->database().commit({cloud::Write::set({"c", "d" + std::to_string(100 + i)}, {{"v", cloud::Value(i)}})});
        fs::copy_file(store_, copy);
        log = readFile(store_.string() + "-wal");
    }
    const std::size_t frame = 24 + bigEndian32(log, 8);
    ASSERT_GT(log.size(), 32 + 100 * frame) << "the commits were checkpointed";
    writeFile(copy.string() + "-wal", log);
    const Result whole = run({"--store", copy.string(), "list", "c"});
    expectOk(whole);
    EXPECT_EQ(std::count(whole.out.begin(), whole.out.end(), '\n'), 60);

    log[32 + 40 * frame + 24 + 2000] ^= 0x10;  // in the page of the 41st frame
    writeFile(copy.string() + "-wal", log);
    const std::string store = readFile(copy);
    const std::string damage = "zorvanta-db: The log of the store, " + copy.string() + "-wal, is damaged at frame 41: ";
    for (const auto& args : std::vector<std::vector<std::string>>{{"list", "c"}, {"get", "c/d100"}, {"check"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        std::vector<std::string> withStore{"--store", copy.string()};
        withStore.insert(withStore.end(), args.begin(), args.end());
        const Result r = run(withStore);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE((r.out + r.err).find(damage.substr(13)), std::string::npos) << r.out << r.err;
        EXPECT_TRUE(std::regex_search(r.out + r.err, std::regex("frame 41: [1-9][0-9]* commits from there on cannot be read"))) << r.err;
        EXPECT_EQ(readFile(copy), store);
        EXPECT_EQ(readFile(copy.string() + "-wal"), log);
    }
    const Result listed = run({"--store", copy.string(), "list", "c"});
    EXPECT_EQ(listed.err.rfind(damage, 0), 0u) << listed.err;
    EXPECT_LT(std::count(listed.out.begin(), listed.out.end(), '\n'), 60);
}

// Copies of a store with bytes flipped at random: a listing shows every document or says
// that the store is damaged, and where `check` finds the store whole the listing is the
// original's.
TEST_F(ZorvantaDb, DamagedCopiesAreReportedNotHalfListed) {
    {
        auto writer = cloud::openSqliteStore(store_.string());
        std::vector<cloud::Write> writes;
        for (int i = 0; i < 300; ++i)
            writes.push_back(
                cloud::Write::set({"c", "doc" + std::to_string(1000 + i)},
                                  {{"name", cloud::Value("player " + std::to_string(i) + std::string(120, 'x'))}, {"n", cloud::Value(i)}}));
        writer->database().commit(writes);
    }
    const Result original = db({"list", "c"});
    expectOk(original);
    ASSERT_EQ(std::count(original.out.begin(), original.out.end(), '\n'), 300);
    const Result checked = db({"check"});
    expectOk(checked);
    EXPECT_TRUE(std::regex_match(checked.out, std::regex("The store .* is whole: 300 documents, 600 index rows and 0 parts checked\n")))
        << checked.out;

    const std::string bytes = readFile(store_);
    const fs::path copy = dir_ / "copy.db";
    int reported = 0;
    // Twenty copies. With the last seven, a page of the documents' table is damaged so that
    // SQLite's scan of it ends early (after 17 to 291 documents) without an error, and in
    // two of those only SQLite's full check of the table sees it.
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 66u, 92u, 190u, 212u, 220u, 270u, 381u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        std::string damaged = bytes;
        for (int flips = 0; flips < 3; ++flips) damaged[random() % damaged.size()] ^= static_cast<char>(1 + random() % 255);
        writeFile(copy, damaged);
        const Result listed = run({"--store", copy.string(), "list", "c"});
        const Result found = run({"--store", copy.string(), "check"});
        const auto lines = std::count(listed.out.begin(), listed.out.end(), '\n');
        ASSERT_TRUE(listed.exitCode == 0 || listed.exitCode == 1) << listed.err;
        if (listed.exitCode == 0) {
            EXPECT_EQ(lines, 300);
        } else {
            EXPECT_EQ(listed.err.rfind("zorvanta-db: ", 0), 0u) << listed.err;
        }
        ASSERT_TRUE(found.exitCode == 0 || found.exitCode == 1) << found.err;
        if (found.exitCode == 0) {
            EXPECT_EQ(listed.exitCode, 0) << listed.err;
            EXPECT_EQ(listed.out, original.out);
        } else {
            EXPECT_EQ(found.err.rfind("zorvanta-db: ", 0), 0u) << found.err;
            ++reported;
        }
    }
    EXPECT_GE(reported, 5);  // the copies are damaged enough to show something
}

// The store's own checks name what SQLite cannot see: index rows that do not match
// their document, and parts of a long document that are gone or changed.
TEST_F(ZorvantaDb, CheckNamesDamageToTheIndexAndToParts) {
    {
        auto writer = cloud::openSqliteStore(store_.string());
        writer->database().commit({cloud::Write::set({"c", "a"}, {{"n", cloud::Value(1)}, {"s", cloud::Value("x")}}),
                                   cloud::Write::set({"c", "b"}, {{"n", cloud::Value(2)}})});
        cloud::Array history(20000, cloud::Value(cloud::Map{{"bet", cloud::Value(5.0)}}));
        writer->database().commit({cloud::Write::set({"c", "long"}, {{"history", cloud::Value(history)}})});
    }
    rawSql(store_,
           "UPDATE field_index SET key = x'00' WHERE collection = 'c' AND id = 'a' AND field = 'n';"
           "INSERT INTO field_index VALUES ('c', 'n', x'01', 'ghost');"
           "UPDATE document_parts SET data = zeroblob(length(data)) WHERE part = (SELECT min(part) FROM document_parts);");
    const Result r = db({"check"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(std::regex_match(r.out, std::regex("c/a: its index rows do not match its fields \\(2 rows for 2 fields\\)\n"
                                                   "c/long: part 1 of [0-9]+ does not hold its listed bytes\n"
                                                   "c/ghost: index rows for a document that is not stored\n")))
        << r.out;
    EXPECT_EQ(r.err, "zorvanta-db: The store " + store_.string() + " is damaged: 3 problems found\n");
    // A listing reads no index: it shows the documents, and names the one whose part changed.
    const Result listed = db({"list", "c"});
    EXPECT_EQ(listed.exitCode, 1);
    EXPECT_EQ(listed.out, "a {\"n\":1,\"s\":\"x\"}\nb {\"n\":2}\n");
    EXPECT_EQ(listed.err.rfind("zorvanta-db: The document c/long is damaged", 0), 0u) << listed.err;
}

TEST_F(ZorvantaDb, StoreLocationComesFromTheDeploymentSettings) {
    const fs::path envStore = dir_ / "env.db";
    expectOk(run({"set", "c/d", R"({"v":1})"}, "", {{"ZORVANTA_STORE", envStore.string()}}));
    expectOk(run({"--store", envStore.string(), "get", "c/d"}));

    // Without anything set, the user's data folder; its folders are created on the first write,
    // readable by the owner only, like the store and the files beside it.
    const mode_t savedMask = ::umask(022);
    expectOk(run({"add-admin", "a@example.com"}));
    ::umask(savedMask);
    EXPECT_TRUE(fs::exists(dir_ / "data" / "zorvanta" / "zorvanta.db"));
    EXPECT_EQ(modeOf(dir_ / "data"), 0700u);
    EXPECT_EQ(modeOf(dir_ / "data" / "zorvanta"), 0700u);
    EXPECT_EQ(modeOf(dir_ / "data" / "zorvanta" / "zorvanta.db"), 0600u);
    // --store wins over the environment.
    expectOk(run({"--store", store_.string(), "set", "c/e", "{}"}, "", {{"ZORVANTA_STORE", envStore.string()}}));
    EXPECT_TRUE(fs::exists(store_));
    expectError(run({"get", "c/e"}, "", {{"ZORVANTA_STORE", envStore.string()}}), 1, "No document at c/e");
}

TEST_F(ZorvantaDb, HelpListsEveryCommand) {
    for (const char* flag : {"help", "--help", "-h"}) {
        const Result r = run({flag});
        expectOk(r);
        for (const char* command : {"get PATH", "set PATH JSON", "update PATH JSON", "delete PATH", "list COLLECTION", "add-admin EMAIL",
                                    "create-account EMAIL", "check", "--store PATH"})
            EXPECT_NE(r.out.find(command), std::string::npos) << command;
    }
}

}  // namespace

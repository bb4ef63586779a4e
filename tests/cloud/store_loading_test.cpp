// Which libraries opening a store maps: the embedded store never the server backend's
// library nor libpq; a postgresql:// location opens the library beside the program,
// and without it is answered "unavailable" with the reason. This program links no
// libpq of its own (no test support library), so the maps show what the store did.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "error.h"
#include "store_backend.h"
#include "temp_dir.h"

namespace {

// Nothing listens on port 1, so a library that is there fails only at connecting.
constexpr const char* kUnreachableServer = "postgresql://127.0.0.1:1/none?connect_timeout=5";

bool mapped(const std::string& fragment) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(fragment) != std::string::npos) return true;
    return false;
}

cloud::Error openingError(const std::string& location) {
    try {
        cloud::openStore(location);
    } catch (const cloud::Error& e) {
        return e;
    }
    return cloud::Error("none", "the store opened");
}

TEST(StoreLoading, AnEmbeddedStoreMapsNoServerLibrary) {
    TempDir dir;
    auto store = cloud::openStore(dir.file("store.db").string());
    store->database().commit({cloud::Write::set({"users", "u1"}, {{"name", cloud::Value("A")}})});
    EXPECT_TRUE(store->database().get({"users", "u1"}).exists);
    EXPECT_FALSE(mapped("libpq.so"));
    EXPECT_FALSE(mapped(ZORVANTA_POSTGRES_MODULE));
}

TEST(StoreLoading, AServerLocationOpensTheLibraryBesideTheProgram) {
    const auto e = openingError(kUnreachableServer);
    EXPECT_EQ(e.code(), cloud::code::kUnavailable) << e.what();
    EXPECT_EQ(std::string(e.what()).find(ZORVANTA_POSTGRES_MODULE), std::string::npos) << e.what();
    EXPECT_TRUE(mapped(ZORVANTA_POSTGRES_MODULE));
    EXPECT_TRUE(mapped("libpq.so"));
}

// Run only by the next test, in a copy of this program that has no library beside it.
TEST(StoreLoading, DISABLED_AServerLocationWithoutTheLibrary) {
    const auto e = openingError(kUnreachableServer);
    EXPECT_EQ(e.code(), cloud::code::kUnavailable);
    EXPECT_EQ(std::string(e.what()).rfind(
                  "Zorvanta cannot use a PostgreSQL store: its library " ZORVANTA_POSTGRES_MODULE " could not be loaded", 0),
              0u)
        << e.what();
    EXPECT_FALSE(mapped("libpq.so"));
}

TEST(StoreLoading, WithoutItsLibraryAServerLocationIsUnavailable) {
    TempDir dir;
    const auto copy = dir.file("program");
    std::filesystem::copy_file("/proc/self/exe", copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const std::string program = copy.string();
        ::execl(program.c_str(), program.c_str(), "--gtest_also_run_disabled_tests",
                "--gtest_filter=StoreLoading.DISABLED_AServerLocationWithoutTheLibrary", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace

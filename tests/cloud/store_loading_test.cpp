// Which libraries opening a store maps: the embedded store never the server backend's
// library nor libpq; a postgresql:// location opens the library beside the program,
// and without it is answered "unavailable" with the reason. This program links no
// libpq of its own (no test support library), so the maps show what the store did.

#include <gtest/gtest.h>

#include <string>

#include "error.h"
#include "program_copy.h"
#include "store_backend.h"

namespace {

// Nothing listens on port 1, so a library that is there fails only at connecting.
constexpr const char* kUnreachableServer = "postgresql://127.0.0.1:1/none?connect_timeout=5";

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
    EXPECT_FALSE(mappedInThisProcess("libpq.so"));
    EXPECT_FALSE(mappedInThisProcess(ZORVANTA_POSTGRES_MODULE));
}

TEST(StoreLoading, AServerLocationOpensTheLibraryBesideTheProgram) {
    const auto e = openingError(kUnreachableServer);
    EXPECT_EQ(e.code(), cloud::code::kUnavailable) << e.what();
    EXPECT_EQ(std::string(e.what()).find(ZORVANTA_POSTGRES_MODULE), std::string::npos) << e.what();
    EXPECT_TRUE(mappedInThisProcess(ZORVANTA_POSTGRES_MODULE));
    EXPECT_TRUE(mappedInThisProcess("libpq.so"));
}

// Run only by the next test, in a copy of this program without the server backend's library beside it.
TEST(StoreLoading, DISABLED_AServerLocationWithoutTheLibrary) {
    const auto e = openingError(kUnreachableServer);
    EXPECT_EQ(e.code(), cloud::code::kUnavailable);
    EXPECT_EQ(std::string(e.what()).rfind(
                  "Zorvanta cannot use a PostgreSQL store: its library " ZORVANTA_POSTGRES_MODULE " could not be loaded", 0),
              0u)
        << e.what();
    EXPECT_FALSE(mappedInThisProcess("libpq.so"));
}

TEST(StoreLoading, WithoutItsLibraryAServerLocationIsUnavailable) {
    EXPECT_TRUE(passesInACopyWithout(ZORVANTA_POSTGRES_MODULE, "StoreLoading.DISABLED_AServerLocationWithoutTheLibrary"));
}

}  // namespace

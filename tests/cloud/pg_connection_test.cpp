// The server connection's reading of what went wrong: a server that is full says so, and
// that the failure may pass (the operator makes room), never that the location is wrong.

#include <gtest/gtest.h>

#include "error.h"
#include "pg_connection.h"
#include "test_store.h"

using namespace cloud;

namespace {

TEST(PgConnection, AFullServerSaysItIsFull) {
    const auto uri = testServerUri();
    if (!uri) GTEST_SKIP() << kNoTestServer;
    pg::Connection c(*uri);
    const struct {
        const char* state;
        const char* says;
    } cases[] = {
        {"disk_full", "its disk has no room left"},
        {"out_of_memory", "it has no memory left"},
        {"too_many_connections", "no connection is left for the role"},
        {"configuration_limit_exceeded", "it has run out of what it needs"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.state);
        try {
            c.runUnprepared(std::string("DO $$ BEGIN RAISE EXCEPTION 'no room' USING ERRCODE = '") + k.state + "'; END $$", {});
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), code::kUnavailable);
            const std::string message = e.message();
            EXPECT_NE(message.find(std::string("The server of the store ") + "postgresql://"), std::string::npos) << message;
            EXPECT_NE(message.find(std::string(kServerFullWords) + " " + k.says), std::string::npos) << message;
            EXPECT_NE(message.find("no room"), std::string::npos) << message;
        }
        EXPECT_TRUE(c.healthy());
    }
}

}  // namespace

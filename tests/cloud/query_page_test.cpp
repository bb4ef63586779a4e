// Aggregations, pages after a cursor and limits over ties: the store's own ways of
// reading give exactly what the plain query gives.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "error.h"
#include "iso_time.h"
#include "query_match.h"
#include "store_backend.h"
#include "temp_dir.h"

using namespace cloud;

namespace {

class QueryPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Many ties, integers and doubles of equal value, absent and odd values.
        std::mt19937 rng(7);
        std::vector<Write> writes;
        for (int i = 0; i < 400; ++i) {
            Map m;
            const int b = static_cast<int>(rng() % 9);
            if (i % 17 != 0) m.set("balance", i % 2 ? Value(b) : Value(b * 1.0));
            if (i % 31 == 0) m.set("balance", Value("odd"));
            m.set("request", Value(static_cast<int>(rng() % 3)));
            m.set("rank", Value(static_cast<int>(rng() % 4)));
            writes.push_back(Write::set({"users", "u" + std::to_string(1000 + i)}, std::move(m)));
        }
        db.commit(writes);
    }
    TempDir dir;
    std::unique_ptr<StoreBackend> backend{openSqliteStore(dir.file("s.db").string())};
    Database& db = backend->database();
};

std::vector<std::string> ids(const QueryResult& r) {
    std::vector<std::string> out;
    for (const auto& d : r.documents) out.push_back(d.id());
    return out;
}

const std::vector<Query>& orderedQueries() {
    static const std::vector<Query> qs = {
        Query("users").order("balance", true),
        Query("users").order("balance"),
        Query("users").where("request", Filter::Op::Greater, Value(0)).order("balance", true),
        Query("users").order("rank").order("balance", true),
        Query("users"),
    };
    return qs;
}

TEST_F(QueryPageTest, ALimitOverTiesGivesTheFirstDocumentsOfTheWholeOrder) {
    for (const Query& base : orderedQueries())
        for (std::size_t limit : {1u, 10u, 45u}) {
            Query q = base;
            q.take(limit);
            auto whole = ids(db.query(base));
            whole.resize(std::min(whole.size(), limit));
            EXPECT_EQ(ids(db.query(q)), whole) << "limit " << limit;
        }
}

TEST_F(QueryPageTest, PagesAfterACursorMakeUpTheWholeResult) {
    for (const Query& base : orderedQueries()) {
        const auto whole = ids(db.query(base));
        Query page = base;
        page.take(37);
        std::vector<std::string> paged;
        QueryResult r = db.query(page);
        while (!r.documents.empty()) {
            for (const auto& d : r.documents) paged.push_back(d.id());
            const Cursor at = cursorAt(base, r.documents.back());
            r = db.queryAfter(page, at);
            EXPECT_EQ(ids(r), ids(db.Database::queryAfter(page, at)));  // the plain way agrees
        }
        EXPECT_EQ(paged, whole);
    }
    EXPECT_THROW(db.queryAfter(Query("users").order("balance"), Cursor{{}, "u1"}), Error);
}

TEST_F(QueryPageTest, AnAggregationEqualsCountingTheQuerysDocuments) {
    const std::vector<std::string> sums{"balance", "request", "missing"};
    for (const Query& q : {Query("users"), Query("users").where("request", Filter::Op::Greater, Value(0.0)),
                           Query("users").where("balance", Filter::Op::GreaterOrEqual, Value(4)).order("balance")}) {
        const AggregateResult fast = db.aggregate(q, sums);
        const AggregateResult plain = db.Database::aggregate(q, sums);
        EXPECT_EQ(fast.count, static_cast<std::int64_t>(db.query(q).documents.size()));
        EXPECT_EQ(fast.count, plain.count);
        ASSERT_EQ(fast.sums.size(), 3u);
        for (std::size_t i = 0; i < sums.size(); ++i) {
            EXPECT_DOUBLE_EQ(fast.sums[i].total, plain.sums[i].total) << sums[i];
            EXPECT_EQ(fast.sums[i].numbers, plain.sums[i].numbers) << sums[i];
            EXPECT_EQ(fast.sums[i].others, plain.sums[i].others) << sums[i];
        }
    }
    const AggregateResult all = db.aggregate(Query("users"), {"balance"});
    EXPECT_EQ(all.count, 400);
    EXPECT_GT(all.sums[0].others, 0);  // the text balances are counted apart, not added
}

// Players counted by their newest game: only the last entry counts, and only a time
// strictly later than the bound; every shape the reading cannot take is counted apart.
TEST(LastEntryTally, CountsByTheLastEntrysTimeAndSetsOddShapesApart) {
    TempDir dir;
    auto backend = openSqliteStore(dir.file("t.db").string());
    Database& db = backend->database();
    const std::string bound = "2026-06-01T00:00:00Z", later = "2026-06-01T00:00:00.000001Z";
    auto entry = [](Value stamp) { return Value(Map{{"timestamp", std::move(stamp)}, {"isWin", Value(true)}}); };
    struct Case {
        const char* id;
        std::optional<Value> history;
        int later, others;
    };
    const std::vector<Case> cases = {
        {"noHistory", std::nullopt, 0, 0},
        {"nullHistory", Value(), 0, 0},
        {"empty", Value(Array{}), 0, 0},
        {"notAList", Value("x"), 0, 1},
        {"recent", Value(Array{entry(Value(later))}), 1, 0},
        {"recentLocal", Value(Array{entry(Value("2030-01-01T10:00:00"))}), 1, 0},
        {"recentThenOld", Value(Array{entry(Value(later)), entry(Value(bound))}), 0, 0},
        {"oldThenRecent", Value(Array{entry(Value(bound)), entry(Value("garbage")), entry(Value(later))}), 1, 0},
        {"atTheBound", Value(Array{entry(Value(bound))}), 0, 0},
        {"lastNotAMap", Value(Array{entry(Value(later)), Value(5)}), 0, 1},
        {"noStamp", Value(Array{Value(Map{{"isWin", Value(true)}})}), 0, 0},
        {"numberStamp", Value(Array{entry(Value(5))}), 0, 1},
        {"nullStamp", Value(Array{entry(Value())}), 0, 1},
        {"wordStamp", Value(Array{entry(Value("yesterday"))}), 0, 1},
    };
    const std::int64_t after = *parseIsoMicros(bound);
    const LastEntryRule rule{"gameHistory", "timestamp", after};
    for (const Case& c : cases) {
        Map data{{"pick", Value(1)}};
        if (c.history) data.set("gameHistory", *c.history);
        db.commit({Write::set({"users", c.id}, data)});
        const Query one = Query("users").where("pick", Filter::Op::Equal, Value(1));
        for (const LastEntryTally& t : {db.tallyLastEntries(one, rule), db.Database::tallyLastEntries(one, rule)}) {
            EXPECT_EQ(t.later, c.later) << c.id;
            EXPECT_EQ(t.others, c.others) << c.id;
        }
        db.commit({Write::update({"users", c.id}, {{"pick", Value(0)}})});
    }
    const LastEntryTally all = db.tallyLastEntries(Query("users"), rule);
    EXPECT_EQ(all.later, 3);
    EXPECT_EQ(all.others, 5);
}

// The offsets a scan remembers read every local time as the C library does, also in
// the hours around the clock changes.
TEST(LastEntryTally, RememberedOffsetsReadLocalTimesExactly) {
    const char* saved = std::getenv("TZ");
    const std::string before = saved ? saved : "";
    for (const char* zone : {"CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0", "UTC0"}) {
        ::setenv("TZ", zone, 1);
        LocalOffsets offsets;
        for (const char* day : {"2025-03-30", "2025-10-26", "2025-03-09", "2025-11-02"})
            for (int minute = 0; minute < 24 * 60; minute += 7) {
                char text[32];
                std::snprintf(text, sizeof text, "%sT%02d:%02d:30.5", day, minute / 60, minute % 60);
                EXPECT_EQ(parseIsoMicros(text, &offsets), parseIsoMicros(text)) << zone << " " << text;
            }
    }
    if (saved)
        ::setenv("TZ", before.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

}  // namespace

// Aggregations, pages after a cursor and limits over ties: the store's own ways of
// reading give exactly what the plain query gives.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <cstdlib>
#include <random>

#include "error.h"
#include "iso_time.h"
#include "query_match.h"
#include "store_backend.h"
#include "temp_dir.h"
#include "test_store.h"

using namespace cloud;

namespace {

// Many ties, integers and doubles of equal value, fractions, absent, null and odd values.
std::vector<Write> fixtureWrites() {
    // The generator is local and seeded with a fixed number, so each call yields the same 400
    // writes; SetUp relies on this to give the tested store and the embedded reference identical
    // documents.
    std::mt19937 rng(7);
    std::vector<Write> writes;
    for (int i = 0; i < 400; ++i) {
        Map m;
        const int b = static_cast<int>(rng() % 9);
        // Odd i stores an integer and even i the double of the same value, so equal balances of
        // both kinds tie; each i divisible by 17 gets no balance here.
        if (i % 17 != 0) m.set("balance", i % 2 ? Value(b) : Value(b * 1.0));
        if (i % 31 == 0) m.set("balance", Value("odd"));
        // Later lines override earlier ones: for i = 0, balance is skipped, then set to "odd",
        // then replaced by null, so u1000 holds a null balance.
        if (i % 37 == 0) m.set("balance", Value());
        m.set("request", Value(static_cast<int>(rng() % 3)));
        m.set("rank", Value(static_cast<int>(rng() % 4)));
        // The 1e-3 steps give fractions with no exact double, so the sums of "amount" depend on
        // the order of addition.
        m.set("amount", Value(static_cast<double>(rng() % 1000) / 10.0 + 1e-3 * (i % 7)));
        // Ids run from u1000 to u1399, all four digits, so their text order matches the loop
        // order.
        writes.push_back(Write::set({"users", "u" + std::to_string(1000 + i)}, std::move(m)));
    }
    return writes;
}

class QueryPageTest : public StoreKindTest {
protected:
    void SetUp() override {
        StoreKindTest::SetUp();
        // Commit only when the base SetUp did not skip, since a skipped test has no usable store.
        if (IsSkipped()) return;
        db.commit(fixtureWrites());
        reference.commit(fixtureWrites());
    }
    // Members initialise in declaration order, so the store exists before backend opens it and db
    // binds only after backend is set.
    TestStore store{runnable(GetParam())};
    std::unique_ptr<StoreBackend> backend{store.open()};
    Database& db = backend->database();
    // The embedded store with the same documents: both backends must give its answers.
    TempDir dir;
    std::unique_ptr<StoreBackend> embedded{openSqliteStore(dir.file("reference.db").string())};
    Database& reference = embedded->database();
};

STORE_BACKENDS(QueryPageTest);

std::vector<std::string> ids(const QueryResult& r) {
    std::vector<std::string> out;
    for (const auto& d : r.documents) out.push_back(d.id());
    return out;
}

const std::vector<Query>& orderedQueries() {
    // Built once; the last query has no order, so its pages depend on the store's default order.
    static const std::vector<Query> qs = {
        Query("users").order("balance", true),
        Query("users").order("balance"),
        Query("users").where("request", Filter::Op::Greater, Value(0)).order("balance", true),
        Query("users").order("rank").order("balance", true),
        Query("users"),
    };
    return qs;
}

TEST_P(QueryPageTest, ALimitOverTiesGivesTheFirstDocumentsOfTheWholeOrder) {
    for (const Query& base : orderedQueries())
        for (std::size_t limit : {1u, 10u, 45u}) {
            Query q = base;
            q.take(limit);
            auto whole = ids(db.query(base));
            // With many ties on balance, the limited query must break them exactly as the full
            // order does, e.g. the first 10 of a run of equal balances.
            whole.resize(std::min(whole.size(), limit));
            EXPECT_EQ(ids(db.query(q)), whole) << "limit " << limit;
        }
}

TEST_P(QueryPageTest, PagesAfterACursorMakeUpTheWholeResult) {
    for (const Query& base : orderedQueries()) {
        const auto whole = ids(db.query(base));
        Query page = base;
        page.take(37);
        std::vector<std::string> paged;
        QueryResult r = db.query(page);
        // For Query("users"), 400 documents in pages of 37 give ten full pages and one of 30; the
        // next, empty page ends the loop.
        while (!r.documents.empty()) {
            for (const auto& d : r.documents) paged.push_back(d.id());
            // The cursor comes from the base query's order and the last document shown, so each
            // page starts right after the previous one.
            const Cursor at = cursorAt(base, r.documents.back());
            r = db.queryAfter(page, at);
            // The qualified call suppresses virtual dispatch and runs the Database implementation,
            // not the backend's override.
            EXPECT_EQ(ids(r), ids(db.Database::queryAfter(page, at)));  // the plain way agrees
            EXPECT_EQ(ids(r), ids(reference.queryAfter(page, at)));
        }
        EXPECT_EQ(paged, whole);
    }
    // A cursor with no value for the ordering field is refused with an Error.
    EXPECT_THROW(db.queryAfter(Query("users").order("balance"), Cursor{{}, "u1"}), Error);
}

TEST_P(QueryPageTest, AnAggregationEqualsCountingTheQuerysDocuments) {
    // "missing" is a field no document has; its sum must count no numbers.
    const std::vector<std::string> sums{"balance", "request", "missing", "amount"};
    for (const Query& q : {Query("users"), Query("users").where("request", Filter::Op::Greater, Value(0.0)),
                           Query("users").where("balance", Filter::Op::GreaterOrEqual, Value(4)).order("balance"),
                           Query("users").where("rank", Filter::Op::Equal, Value(2.0)).where("balance", Filter::Op::Less, Value(5)),
                           Query("users").order("amount", true), Query("users").where("balance", Filter::Op::Equal, Value()),
                           Query("users").where("balance", Filter::Op::GreaterOrEqual, Value("a")), Query("nobody")}) {
        const AggregateResult fast = db.aggregate(q, sums);
        // The qualified call is again the base class's generic aggregation, used as the baseline.
        const AggregateResult plain = db.Database::aggregate(q, sums);
        const AggregateResult embeddedFast = reference.aggregate(q, sums);
        EXPECT_EQ(fast.count, static_cast<std::int64_t>(db.query(q).documents.size()));
        EXPECT_EQ(fast.count, plain.count);
        EXPECT_EQ(fast.count, embeddedFast.count);
        ASSERT_EQ(fast.sums.size(), sums.size());
        for (std::size_t i = 0; i < sums.size(); ++i) {
            // Fractions added in another order may differ in the last bit; in the embedded
            // store's scan order they may not.
            EXPECT_DOUBLE_EQ(fast.sums[i].total, plain.sums[i].total) << sums[i];
            EXPECT_EQ(fast.sums[i].total, embeddedFast.sums[i].total) << sums[i];
            EXPECT_EQ(fast.sums[i].numbers, plain.sums[i].numbers) << sums[i];
            EXPECT_EQ(fast.sums[i].others, plain.sums[i].others) << sums[i];
        }
    }
    const AggregateResult all = db.aggregate(Query("users"), {"balance"});
    EXPECT_EQ(all.count, 400);
    // The documents where i is a multiple of 31 but not of 37 keep the text balance "odd".
    EXPECT_GT(all.sums[0].others, 0);  // the text balances are counted apart, not added
}

// Every kind of number is added as the double the embedded store adds, the server's
// sums included: signs, fractions, the smallest and largest doubles, infinities, NaN and
// integers beyond 2^53; a sum past the largest double is infinite, not an error.
TEST_P(QueryPageTest, EveryNumberIsAddedAsItsDouble) {
    constexpr double kMax = std::numeric_limits<double>::max();
    const std::vector<std::vector<Value>> cases = {
        {Value(0.0)},
        {Value(-0.0)},
        {Value(-0.0), Value(-0.0)},
        {Value(1)},
        {Value(-1)},
        {Value(0.1), Value(0.2)},
        {Value(-2.5)},
        {Value(1e300)},
        {Value(-1e-310)},
        {Value(std::numeric_limits<double>::denorm_min())},
        {Value(kMax)},
        {Value(-kMax)},
        {Value(std::numeric_limits<double>::infinity())},
        {Value(-std::numeric_limits<double>::infinity()), Value(3)},
        {Value(std::nan("")), Value(1)},
        {Value(std::numeric_limits<std::int64_t>::max())},
        {Value(std::numeric_limits<std::int64_t>::min())},
        {Value((std::int64_t{1} << 53) + 1), Value(0.5)},
        {Value(kMax), Value(kMax)},
        {Value(-kMax), Value(-kMax), Value(1.0)},
    };
    // Each case writes to a collection of its own, n0, n1 and so on, so no sum includes another
    // case's values.
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const std::string collection = "n" + std::to_string(c);
        std::vector<Write> writes;
        // Starting from +0.0 means a sum of negative zeros is +0.0, because 0.0 + (-0.0) is +0.0;
        // the store must give the same bits.
        double expected = 0.0;
        for (std::size_t i = 0; i < cases[c].size(); ++i) {
            writes.push_back(Write::set({collection, "d" + std::to_string(i)}, {{"x", cases[c][i]}}));
            // Adding in write order gives rounded sums: 2^53 + 1 becomes 2^53 as a double, and
            // adding 0.5 leaves 2^53, since doubles there are 2 apart.
            expected += cases[c][i].asNumber();
        }
        db.commit(writes);
        const AggregateResult r = db.aggregate(Query(collection), {"x"});
        EXPECT_EQ(r.sums[0].numbers, static_cast<std::int64_t>(cases[c].size())) << c;
        // NaN is checked only with isnan, as NaN bit patterns can differ and NaN never equals
        // itself.
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(r.sums[0].total)) << c;
        else
            EXPECT_EQ(std::bit_cast<std::uint64_t>(r.sums[0].total), std::bit_cast<std::uint64_t>(expected))
                << c << ": " << r.sums[0].total;
    }
}

// Players counted by their newest game: only the last entry counts, and only a time
// strictly later than the bound; every shape the reading cannot take is counted apart.
TEST(LastEntryTally, CountsByTheLastEntrysTimeAndSetsOddShapesApart) {
    TempDir dir;
    auto backend = openSqliteStore(dir.file("t.db").string());
    Database& db = backend->database();
    // These two times differ by one microsecond, so "later" is the nearest instant strictly after
    // the bound.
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
        // Each case is checked against both the backend's tally and the base Database
        // implementation.
        for (const LastEntryTally& t : {db.tallyLastEntries(one, rule), db.Database::tallyLastEntries(one, rule)}) {
            EXPECT_EQ(t.later, c.later) << c.id;
            EXPECT_EQ(t.others, c.others) << c.id;
        }
        db.commit({Write::update({"users", c.id}, {{"pick", Value(0)}})});
    }
    // Over all documents: later counts recent, recentLocal and oldThenRecent (3); others counts
    // notAList, lastNotAMap, numberStamp, nullStamp and wordStamp (5).
    const LastEntryTally all = db.tallyLastEntries(Query("users"), rule);
    EXPECT_EQ(all.later, 3);
    EXPECT_EQ(all.others, 5);
}

// The offsets a scan remembers read every local time as the C library does, also in
// the hours around the clock changes.
TEST(LastEntryTally, RememberedOffsetsReadLocalTimesExactly) {
    const char* saved = std::getenv("TZ");
    // The value is copied, since a later setenv may invalidate the string getenv returned.
    const std::string before = saved ? saved : "";
    // The zones are POSIX rules with daylight saving in Europe and in the US, plus one with none.
    for (const char* zone : {"CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0", "UTC0"}) {
        ::setenv("TZ", zone, 1);
        // One offset memory per zone is shared across all of its days, so remembered offsets must
        // stay right as the clock changes.
        LocalOffsets offsets;
        // These dates are the 2025 switch days of the European and US rules.
        for (const char* day : {"2025-03-30", "2025-10-26", "2025-03-09", "2025-11-02"})
            for (int minute = 0; minute < 24 * 60; minute += 7) {
                char text[32];
                std::snprintf(text, sizeof text, "%sT%02d:%02d:30.5", day, minute / 60, minute % 60);
                // The result with remembered offsets must equal a fresh parse of the same text.
                EXPECT_EQ(parseIsoMicros(text, &offsets), parseIsoMicros(text)) << zone << " " << text;
            }
    }
    // The original TZ is restored, and tzset reloads it for the tests that follow.
    if (saved)
        ::setenv("TZ", before.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

}  // namespace

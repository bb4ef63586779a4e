// The document store through its public interface, on a fresh store per test, with
// every TEST_P run on both backends.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <thread>

#include "encoded_fields.h"
#include "error.h"
#include "json.h"
#include "store_backend.h"
#include "temp_dir.h"
#include "test_store.h"
#include "transaction.h"
#include "store_folder.h"
#include "value_codec.h"
#include "write_apply.h"

using namespace cloud;

namespace {

class StoreTest : public StoreKindTest {
protected:
    TestStore store{runnable(GetParam())};
    std::unique_ptr<StoreBackend> backend = store.open();
    Database& db = backend->database();

    DocumentSnapshot put(const std::string& collection, const std::string& id, Map data) {
        DocumentPath p{collection, id};
        db.commit({Write::set(p, std::move(data))});
        return db.get(p);
    }
    std::vector<std::string> ids(const Query& q) {
        std::vector<std::string> out;
        for (const auto& d : db.query(q).documents) out.push_back(d.id());
        return out;
    }
    // SQL on the store's tables past the store's own code, as a damaging program would
    // run it: `onFile` on the SQLite file, `onServer` as the server's superuser.
    void behindTheStore(const std::string& onFile, const std::string& onServer);
    std::int64_t countBehindTheStore(const std::string& onFile, const std::string& onServer);
};

// The embedded store's file: what it is, who may read it, what opening it may change.
// Run for both backends so that the server's report says why each does not apply there.
class StoreFile : public StoreKindTest {};
#define ONLY_FOR_THE_FILE(why) \
    if (GetParam() == StoreKind::Postgres) GTEST_SKIP() << "Not for the server store: " << (why)

std::string codeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.code();
    }
    return "no error";
}

std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.code() + ": " + e.message();
    }
    return "no error";
}

// Runs SQL on a file through a connection of its own, as a damaging or foreign
// program would.
void rawSql(const std::string& path, const std::string& sql) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(raw);
}

std::int64_t rawCount(const std::string& path, const std::string& sql) {
    sqlite3* raw = nullptr;
    sqlite3_stmt* st = nullptr;
    std::int64_t n = -1;
    if (sqlite3_open(path.c_str(), &raw) == SQLITE_OK && sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(raw);
    return n;
}

void StoreTest::behindTheStore(const std::string& onFile, const std::string& onServer) {
    if (GetParam() == StoreKind::Postgres)
        store.superuserExec(onServer);
    else
        rawSql(store.location(), onFile);
}

std::int64_t StoreTest::countBehindTheStore(const std::string& onFile, const std::string& onServer) {
    return GetParam() == StoreKind::Postgres ? std::stoll(store.superuserText(onServer)) : rawCount(store.location(), onFile);
}

std::string fileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

unsigned modeOf(const std::filesystem::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777u : 0u;
}

TEST(ValueOrder, FollowsOneTotalOrderAcrossTypes) {
    // Each value sorts strictly below the next.
    const std::vector<Value> ascending = {
        Value(),
        Value(false),
        Value(true),
        Value(std::numeric_limits<double>::quiet_NaN()),
        Value(-std::numeric_limits<double>::infinity()),
        Value(std::numeric_limits<std::int64_t>::min()),
        Value(-1.5),
        Value(-1),
        Value(0),
        Value(0.5),
        Value(1),
        Value(9007199254740993LL),  // 2^53 + 1: above the double 2^53
        Value(std::numeric_limits<std::int64_t>::max()),
        Value(std::numeric_limits<double>::infinity()),
        Value(Timestamp{-5}),
        Value(Timestamp{0}),
        Value(""),
        Value("A"),
        Value("a"),
        Value(std::string("a\0", 2)),
        Value("ab"),
        Value("\xc3\xa9"),  // é sorts after every ASCII letter
        Value(Bytes{""}),
        Value(Bytes{"\x01"}),
        Value(Array{}),
        Value(Array{Value(1)}),
        Value(Array{Value(1), Value(0)}),
        Value(Array{Value(2)}),
        Value(Map{}),
        Value(Map{{"a", Value(1)}}),
        Value(Map{{"a", Value(1)}, {"b", Value(0)}}),
        Value(Map{{"b", Value(0)}}),
    };
    for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(compareValues(ascending[i], ascending[i + 1]) < 0);
        EXPECT_TRUE(compareValues(ascending[i + 1], ascending[i]) > 0);
    }
}

TEST(ValueOrder, IntegersAndDoublesCompareByValue) {
    struct Case {
        Value a, b;
        int expected;  // sign of a <=> b
    } cases[] = {
        {Value(0), Value(0.0), 0},
        {Value(0), Value(-0.0), 0},
        {Value(50), Value(0.0), 1},
        {Value(500), Value(500.0), 0},
        {Value(499), Value(499.99), -1},
        {Value(9007199254740993LL), Value(9007199254740992.0), 1},
        {Value(std::numeric_limits<std::int64_t>::max()), Value(9223372036854775808.0), -1},
        {Value(std::numeric_limits<double>::quiet_NaN()), Value(std::numeric_limits<double>::quiet_NaN()), 0},
    };
    for (const auto& c : cases) {
        const auto r = compareValues(c.a, c.b);
        EXPECT_EQ((r < 0) ? -1 : (r > 0) ? 1 : 0, c.expected);
    }
    EXPECT_EQ(Value(Map{{"a", Value(1)}, {"b", Value(2)}}), Value(Map{{"b", Value(2.0)}, {"a", Value(1)}}));
}

TEST_P(StoreTest, KeepsIntegersAndDoublesApartAndKeyOrder) {
    Map data{{"walletBalance", Value(500)},
             {"betAmount", Value(0.0)},
             {"name", Value("x")},
             {"nested", Value(Map{{"z", Value(1)}, {"a", Value(2.5)}})},
             {"list", Value(Array{Value(1), Value(1.0)})},
             {"when", Value(Timestamp{1234567})},
             {"raw", Value(Bytes{std::string("\0\xff", 2)})},
             {"none", Value()}};
    const auto s = put("users", "u1", data);
    ASSERT_TRUE(s.exists);
    EXPECT_TRUE(s.field("walletBalance")->isInteger());
    EXPECT_TRUE(s.field("betAmount")->isDouble());
    EXPECT_TRUE(s.data.find("list")->asArray()[0].isInteger());
    EXPECT_TRUE(s.data.find("list")->asArray()[1].isDouble());
    EXPECT_TRUE(s.field("none")->isNull());
    std::vector<std::string> keys;
    for (const auto& [k, v] : s.data) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"walletBalance", "betAmount", "name", "nested", "list", "when", "raw", "none"}));
    EXPECT_EQ(encodeMap(s.data), encodeMap(data));  // bit for bit what was written
}

TEST_P(StoreTest, GetOfAMissingDocument) {
    const auto s = db.get({"users", "nobody"});
    EXPECT_FALSE(s.exists);
    EXPECT_EQ(s.id(), "nobody");
    EXPECT_EQ(s.field("walletBalance"), nullptr);
    EXPECT_EQ(s.version, 0);
}

TEST_P(StoreTest, UpdateChangesOnlyGivenKeysAndFailsOnAMissingDocument) {
    put("users", "u1", {{"a", Value(1)}, {"b", Value(2)}});
    db.commit({Write::update({"users", "u1"}, {{"b", Value(3.0)}, {"c", Value("new")}})});
    const auto s = db.get({"users", "u1"});
    EXPECT_EQ(s.field("a")->asInteger(), 1);
    EXPECT_TRUE(s.field("b")->isDouble());
    EXPECT_EQ(s.field("c")->asText(), "new");

    EXPECT_EQ(codeOf([&] { db.commit({Write::update({"users", "ghost"}, {{"a", Value(1)}})}); }), code::kNotFound);
    EXPECT_FALSE(db.get({"users", "ghost"}).exists);
}

TEST_P(StoreTest, SetReplacesWholeAndDeleteRemoves) {
    put("users", "u1", {{"a", Value(1)}, {"b", Value(2)}});
    put("users", "u1", {{"c", Value(3)}});
    auto s = db.get({"users", "u1"});
    EXPECT_EQ(s.data.size(), 1u);
    EXPECT_TRUE(ids(Query{"users"}.where("a", Filter::Op::Equal, Value(1))).empty());  // old index rows gone
    db.commit({Write::remove({"users", "u1"})});
    EXPECT_FALSE(db.get({"users", "u1"}).exists);
    EXPECT_TRUE(ids(Query{"users"}.where("c", Filter::Op::Equal, Value(3))).empty());
}

TEST_P(StoreTest, ACommitIsAllOrNothing) {
    put("users", "u1", {{"a", Value(1)}});
    EXPECT_EQ(codeOf([&] {
                  db.commit({Write::update({"users", "u1"}, {{"a", Value(2)}}), Write::update({"users", "ghost"}, {{"a", Value(2)}})});
              }),
              code::kNotFound);
    EXPECT_EQ(db.get({"users", "u1"}).field("a")->asInteger(), 1);
}

TEST_P(StoreTest, RejectsBadPaths) {
    for (const auto& p : {DocumentPath{"", "x"}, DocumentPath{"users", ""}, DocumentPath{"a/b", "x"}, DocumentPath{"users", "x/y"},
                          DocumentPath{"users", ".."}}) {
        EXPECT_EQ(codeOf([&] { db.commit({Write::set(p, {})}); }), code::kInvalidArgument) << p.toString();
    }
    EXPECT_EQ(codeOf([&] { DocumentPath::parse("users"); }), code::kInvalidArgument);
    EXPECT_EQ(DocumentPath::parse("users/u1"), (DocumentPath{"users", "u1"}));
}

TEST_P(StoreTest, ArrayUnionAppendsOnlyNewElements) {
    struct Case {
        const char* name;
        std::optional<Value> stored;  // nullopt: the key is absent
        Array given;
        Array expected;
    } cases[] = {
        {"absent key", std::nullopt, {Value(1), Value(1)}, {Value(1)}},
        {"not an array", Value("text"), {Value(2)}, {Value(2)}},
        {"appends new", Value(Array{Value(1)}), {Value(2), Value(3)}, {Value(1), Value(2), Value(3)}},
        {"equal by value",
         Value(Array{Value(1), Value(Map{{"k", Value(0)}})}),
         {Value(1.0), Value(Map{{"k", Value(0.0)}})},
         {Value(1), Value(Map{{"k", Value(0)}})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Map initial{{"other", Value(true)}};
        if (c.stored) initial.set("list", *c.stored);
        put("users", "u1", initial);
        db.commit({Write::update({"users", "u1"}, {{"list", Value(ArrayUnion{c.given})}})});
        const auto s = db.get({"users", "u1"});
        EXPECT_EQ(s.field("list")->asArray(), c.expected);
        EXPECT_EQ(s.field("list")->asArray().size(), c.expected.size());
    }
}

// A union of a long stored list: the stored bytes after it are the bytes of a whole
// write of the list the decoded union gives, whoever stored it.
TEST_P(StoreTest, AUnionOfALongListStoresWhatAWholeWriteWould) {
    Array history;
    for (int i = 0; i < 300; ++i)
        history.emplace_back(Map{{"gameId", Value("g" + std::to_string(i))}, {"betAmount", Value(50.0)}, {"totalWins", Value(i)}});
    const Map before{{"walletBalance", Value(10)}, {"gameHistory", Value(history)}, {"name", Value("Asha")}};
    put("users", "u1", before);
    const Value added(Map{{"gameId", Value("new")}, {"betAmount", Value(5)}});
    const Write w = Write::update({"users", "u1"}, {{"gameHistory", Value(ArrayUnion{{history[7], added, Value(history[3])}})}});
    db.commit({w});
    const Map whole = *applyWrite(before, w, Timestamp{});
    EXPECT_EQ(encodeMap(db.get({"users", "u1"}).data), encodeMap(whole));
    ASSERT_EQ(whole.find("gameHistory")->asArray().size(), 301u);
    Query q("users");
    q.filters.push_back({"gameHistory", Filter::Op::Equal, *whole.find("gameHistory")});
    EXPECT_EQ(ids(q), std::vector<std::string>{"u1"});
}

// A record far longer than one stored part (thousands of history entries, as a
// long-time player's): through appends in the middle and at the end, a shrink, a whole
// write and a delete, every way of reading it gives what whole writes would have stored.
// On the file an append writes only the parts around the changed places, and a
// document that goes leaves no part behind.
TEST_P(StoreTest, ALongRecordReadsAsWholeWritesWouldThroughEveryChange) {
    auto entry = [](int i) {
        return Value(Map{{"gameId", Value("game" + std::to_string(i))}, {"betAmount", Value(50.0 + i % 7)}, {"isWin", Value(i % 3 == 0)}});
    };
    Array history, multipliers;
    for (int i = 0; i < 8000; ++i) {
        history.push_back(entry(i));
        multipliers.push_back(Value(1.0 + i % 11 * 0.25));
    }
    Map expected{{"walletBalance", Value(100.0)},
                 {"gameHistory", Value(history)},
                 {"name", Value("Asha")},
                 {"multiplierHistory", Value(multipliers)}};
    const DocumentPath u1{"users", "u1"};
    put("users", "u1", expected);
    put("users", "u2", {{"walletBalance", Value(1.0)}, {"name", Value("Ravi")}});
    const bool onFile = GetParam() == StoreKind::Sqlite;
    auto onTheFile = [&](const char* sql) { return onFile ? rawCount(store.location(), sql) : 0; };
    const std::int64_t partsOfTheRecord = onTheFile("SELECT count(*) FROM document_parts");
    if (onFile) {
        EXPECT_GE(partsOfTheRecord, 4);
    }

    for (int round = 0; round < 3; ++round) {
        const Write w = Write::update(u1, {{"walletBalance", Value(90.0 - round)},
                                           {"gameHistory", Value(ArrayUnion{{entry(10000 + round)}})},
                                           {"multiplierHistory", Value(ArrayUnion{{Value(9.5 + round)}})}});
        const std::int64_t lastPart = onTheFile("SELECT max(part) FROM document_parts");
        db.commit({w});
        expected = *applyWrite(expected, w, Timestamp{});
        EXPECT_EQ(encodeMap(db.get(u1).data), encodeMap(expected)) << round;
        if (onFile) {
            const std::string newParts = "SELECT count(*) FROM document_parts WHERE part > " + std::to_string(lastPart);
            EXPECT_LE(rawCount(store.location(), newParts), 6) << round;
            EXPECT_EQ(onTheFile("SELECT count(*) FROM document_parts"), partsOfTheRecord) << round;
        }
    }
    // Changes of one place each, at the start, in the middle and at the end: a balance of the
    // same size writes one part; a list cut short in the middle and a longer name, a few.
    Array shorter(history.begin(), history.begin() + 5000);
    for (const Write& w : {Write::update(u1, {{"walletBalance", Value(87.5)}}), Write::update(u1, {{"gameHistory", Value(shorter)}}),
                           Write::update(u1, {{"name", Value("Asha Rao")}, {"multiplierHistory", Value(ArrayUnion{{Value(0.5)}})}})}) {
        const std::int64_t lastPart = onTheFile("SELECT max(part) FROM document_parts");
        db.commit({w});
        expected = *applyWrite(expected, w, Timestamp{});
        EXPECT_EQ(encodeMap(db.get(u1).data), encodeMap(expected)) << w.data.begin()->first;
        if (onFile) {
            const std::string newParts = "SELECT count(*) FROM document_parts WHERE part > " + std::to_string(lastPart);
            EXPECT_LE(rawCount(store.location(), newParts), w.data.size() == 1 && w.data.contains("walletBalance") ? 1 : 4)
                << w.data.begin()->first;
        }
    }
    EXPECT_EQ(encodeMap(store.open()->database().get(u1).data), encodeMap(expected));
    EXPECT_EQ(ids(Query("users").where("name", Filter::Op::Equal, Value("Asha Rao"))), std::vector<std::string>{"u1"});
    EXPECT_EQ(ids(Query("users").order("walletBalance", true)), (std::vector<std::string>{"u1", "u2"}));
    const auto found = db.query(Query("users").where("walletBalance", Filter::Op::Greater, Value(50)));
    ASSERT_EQ(found.documents.size(), 1u);
    EXPECT_EQ(encodeMap(found.documents[0].data), encodeMap(expected));
    const auto listed = db.listCollection("users");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(encodeMap(listed[0].snapshot.data), encodeMap(expected));
    const AggregateResult sums = db.aggregate(Query("users"), {"walletBalance"});
    EXPECT_EQ(sums.count, 2);
    EXPECT_EQ(sums.sums.at(0).total, 88.5);
    // Fields near the start, past the long list, at the end, and one it lacks.
    for (const std::vector<std::string>& keys : std::vector<std::vector<std::string>>{
             {"walletBalance"}, {"name", "walletBalance"}, {"multiplierHistory"}, {"absent", "walletBalance"}}) {
        const DocumentSnapshot s = db.getFields(u1, keys);
        EXPECT_EQ(encodeMap(s.data), encodeMap(decodeFields(encodeMap(expected), keys))) << keys.front();
        EXPECT_EQ(s.version, db.get(u1).version);
    }

    // Short again: kept whole, its parts gone; long again, then deleted: nothing left.
    db.commit({Write::update(u1, {{"gameHistory", Value(Array{})}, {"multiplierHistory", Value(Array{})}})});
    EXPECT_EQ(db.get(u1).field("walletBalance")->asDouble(), 87.5);
    EXPECT_TRUE(db.get(u1).field("gameHistory")->asArray().empty());
    EXPECT_EQ(onTheFile("SELECT count(*) FROM document_parts"), 0);
    db.commit({Write::set(u1, expected)});
    EXPECT_EQ(encodeMap(db.get(u1).data), encodeMap(expected));
    if (onFile) {
        // A part lost behind the store: the record reads as damaged, by name, and can still go.
        rawSql(store.location(), "DELETE FROM document_parts WHERE part = (SELECT min(part) FROM document_parts)");
        EXPECT_EQ(messageOf([&] { db.get(u1); }).rfind("data-loss: The document users/u1 is damaged", 0), 0u);
        EXPECT_EQ(messageOf([&] { db.getFields(u1, {"walletBalance"}); }).rfind("data-loss: The document users/u1 is damaged", 0), 0u);
        EXPECT_EQ(db.get({"users", "u2"}).field("name")->asText(), "Ravi");
    }
    db.commit({Write::remove(u1)});
    EXPECT_FALSE(db.get(u1).exists);
    EXPECT_EQ(onTheFile("SELECT count(*) FROM document_parts"), 0);
    EXPECT_EQ(onTheFile("SELECT count(*) FROM document_part_lists"), 0);
}

// While another handle appends to a long record and changes its balance, commit after
// commit, every read of it (whole, some fields, by a query) is one version whole: never
// a damaged document, never a balance that does not go with its list.
TEST_P(StoreTest, ALongRecordIsReadWholeWhileAnotherHandleRewritesIt) {
    Array history;
    for (int i = 0; i < 6000; ++i) history.push_back(Value(Map{{"gameId", Value("game" + std::to_string(i))}, {"n", Value(i)}}));
    const DocumentPath u1{"users", "u1"};
    put("users", "u1", {{"walletBalance", Value(0.0)}, {"gameHistory", Value(history)}});
    constexpr int kCommits = 200;
    std::atomic<bool> done{false};
    std::thread writer([&, other = store.open()] {
        for (int i = 1; i <= kCommits; ++i)
            other->database().commit({Write::update(u1, {{"walletBalance", Value(static_cast<double>(i))},
                                                         {"gameHistory", Value(ArrayUnion{{Value(Map{{"n", Value(-i)}})}})}})});
        done = true;
    });
    int reads = 0;
    auto consistent = [](const Map& data) {
        if (!data.find("walletBalance") || !data.find("gameHistory")) return false;
        const double balance = data.find("walletBalance")->asDouble();
        const auto& list = data.find("gameHistory")->asArray();
        return list.size() == 6000 + static_cast<std::size_t>(balance) &&
               (balance == 0 || list.back().asMap().find("n")->asInteger() == -static_cast<std::int64_t>(balance));
    };
    while ((!done || reads < 3) && !HasFailure()) {
        EXPECT_NO_THROW({
            EXPECT_TRUE(consistent(db.get(u1).data));
            EXPECT_TRUE(consistent(db.getFields(u1, {"walletBalance", "gameHistory"}).data));
            const auto found = db.query(Query("users").where("walletBalance", Filter::Op::GreaterOrEqual, Value(0)));
            EXPECT_EQ(found.documents.size(), 1u);
            if (!found.documents.empty()) {
                EXPECT_TRUE(consistent(found.documents[0].data));
            }
        });
        ++reads;
    }
    writer.join();
    EXPECT_EQ(db.get(u1).field("walletBalance")->asDouble(), kCommits);
}

// Read from the first bytes of a map only: at every length either "more bytes needed" or
// exactly what the whole map gives, and the whole map's damage is still reported.
TEST(EncodedFields, LeadingFieldsOfEveryPrefixAreNoneOrTheWholeAnswer) {
    const std::string whole = encodeMap({{"walletBalance", Value(12.5)},
                                         {"gameHistory", Value(Array(40, Value(Map{{"n", Value(7)}})))},
                                         {"name", Value("Asha")},
                                         {"tail", Value(Array{Value(1), Value("x")})}});
    for (const std::vector<std::string>& keys :
         std::vector<std::vector<std::string>>{{"walletBalance"}, {"name", "walletBalance", "name"}, {"tail"}, {"absent"}}) {
        const std::string expected = encodeMap(decodeFields(whole, keys));
        std::size_t firstAnswer = whole.size() + 1;
        for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
            const auto found = decodeLeadingFields(std::string_view(whole).substr(0, cut), keys, cut == whole.size());
            if (!found) continue;
            firstAnswer = std::min(firstAnswer, cut);
            EXPECT_EQ(encodeMap(*found), expected) << keys.front() << " at " << cut;
        }
        // Fields near the start are answered from the start; one that is absent only at the end.
        if (keys.front() == "walletBalance") {
            EXPECT_LT(firstAnswer, 40u);
        }
        if (keys.front() == "absent") {
            EXPECT_EQ(firstAnswer, whole.size());
        }
    }
    EXPECT_THROW(decodeLeadingFields(whole + "x", {"walletBalance"}, true), Error);
}

// The union on stored bytes against the union on decoded values: the same document,
// byte for byte, for each kind of equality the store's values have.
TEST(EncodedUnion, GivesTheBytesOfTheDecodedUnion) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A map whose key is written twice decodes to its last value: {"k": 2}.
    std::string twice;
    twice.push_back(9);  // map
    twice.push_back(2);
    for (int v : {1, 2}) {
        twice += std::string("\x01k\x03", 3);       // key "k", an integer
        twice.push_back(static_cast<char>(v * 2));  // zigzag
    }
    const Value repeated = decodeValue(twice);
    struct Case {
        const char* name;
        Value stored;
        Value element;
        bool appended;
    } cases[] = {
        {"integer and double of one value", Value(Array{Value(1)}), Value(1.0), false},
        {"integer and a double beside it", Value(Array{Value(1)}), Value(1.5), true},
        {"big integer and its nearest double", Value(Array{Value(std::int64_t{9007199254740993})}), Value(9007199254740992.0), true},
        {"zero and minus zero", Value(Array{Value(0.0)}), Value(-0.0), false},
        {"NaN and NaN", Value(Array{Value(nan)}), Value(nan), false},
        {"maps in another key order", Value(Array{Value(Map{{"a", Value(1)}, {"b", Value("x")}})}),
         Value(Map{{"b", Value("x")}, {"a", Value(1.0)}}), false},
        {"a map with a key more", Value(Array{Value(Map{{"a", Value(1)}})}), Value(Map{{"a", Value(1)}, {"b", Value()}}), true},
        {"a map with a key less", Value(Array{Value(Map{{"a", Value(1)}, {"b", Value()}})}), Value(Map{{"a", Value(1)}}), true},
        {"nested lists", Value(Array{Value(Array{Value(Map{{"t", Value(Timestamp{5})}})})}),
         Value(Array{Value(Map{{"t", Value(Timestamp{5})}})}), false},
        {"lists of other lengths", Value(Array{Value(Array{Value(1)})}), Value(Array{Value(1), Value(1)}), true},
        {"text and bytes", Value(Array{Value("ab")}), Value(Bytes{"ab"}), true},
        {"false and null", Value(Array{Value(false)}), Value(), true},
        {"a key written twice, its last value", Value(Array{repeated}), Value(Map{{"k", Value(2)}}), false},
        {"a key written twice, its first value", Value(Array{repeated}), Value(Map{{"k", Value(1)}}), true},
        {"not a list", Value("text"), Value(3), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The twice-written key stays so in the stored bytes.
        const bool raw = std::string(c.name).rfind("a key written twice", 0) == 0;
        const std::string list = raw ? std::string("\x08\x01", 2) + twice : encodeValue(c.stored);
        std::string stored;
        appendEncodedCount(stored, 2);
        appendEncodedEntry(stored, "list", list);
        appendEncodedEntry(stored, "other", encodeValue(Value(true)));
        const Write w = Write::update({"users", "u1"}, {{"list", Value(ArrayUnion{{c.element}})}});
        const EncodedUpdate update = applyUpdateEncoded(stored, w, Timestamp{});
        const Map decoded = *applyWrite(decodeMap(stored), w, Timestamp{});
        const Array& after = decoded.find("list")->asArray();
        EXPECT_EQ(after.size(), (c.stored.isArray() ? c.stored.asArray().size() : 0) + (c.appended ? 1 : 0));
        EXPECT_EQ(decodeMap(update.document), decoded);
        if (!raw) {
            EXPECT_EQ(update.document, encodeMap(decoded));
        }
    }
}

// An update rewrites only what it names; stored bytes and index rows must still be
// exactly those a whole write of the result would give.
TEST_P(StoreTest, AnUpdateLeavesTheDocumentAndItsIndexAsAWholeWriteWould) {
    Array history;  // long enough that its index key is cut short
    for (int i = 0; i < 40; ++i) history.emplace_back(Map{{"gameId", Value("game" + std::to_string(i))}, {"betAmount", Value(50.0)}});
    put("users", "u1",
        {{"walletBalance", Value(100)}, {"gameHistory", Value(history)}, {"name", Value("Asha")}, {"nested", Value(Map{{"x", Value(1)}})}});
    db.commit({Write::update({"users", "u1"}, {{"walletBalance", Value(80.0)},
                                               {"gameHistory", Value(ArrayUnion{{Value(Map{{"gameId", Value("last")}})}})},
                                               {"nested", Value(Map{{"y", Value(2)}})},
                                               {"added", Value("new")}})});
    db.commit({Write::update({"users", "u1"}, {{"name", Value("Asha")}})});  // the same value again
    const auto s = db.get({"users", "u1"});
    std::vector<std::string> keys;
    for (const auto& [k, v] : s.data) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"walletBalance", "gameHistory", "name", "nested", "added"}));
    ASSERT_EQ(s.field("gameHistory")->asArray().size(), 41u);
    EXPECT_EQ(s.field("gameHistory")->asArray().back().asMap().find("gameId")->asText(), "last");
    put("users", "u2", s.data);
    EXPECT_EQ(encodeMap(db.get({"users", "u2"}).data), encodeMap(s.data));

    Array longer = history;
    longer.emplace_back(Map{{"gameId", Value("last")}});
    const std::vector<std::string> both{"u1", "u2"}, none;
    struct Case {
        Filter filter;
        const std::vector<std::string>& expected;
    };
    for (const auto& c :
         {Case{{"walletBalance", Filter::Op::Equal, Value(80)}, both}, Case{{"walletBalance", Filter::Op::Equal, Value(100)}, none},
          Case{{"gameHistory", Filter::Op::Equal, Value(longer)}, both}, Case{{"gameHistory", Filter::Op::Equal, Value(history)}, none},
          Case{{"nested", Filter::Op::Equal, Value(Map{{"y", Value(2)}})}, both},
          Case{{"nested", Filter::Op::Equal, Value(Map{{"x", Value(1)}})}, none}, Case{{"name", Filter::Op::Equal, Value("Asha")}, both},
          Case{{"added", Filter::Op::Equal, Value("new")}, both}}) {
        Query q("users");
        q.filters.push_back(c.filter);
        EXPECT_EQ(ids(q), c.expected) << c.filter.field;
    }
    // No row is left over from the values before, none is missing.
    for (const char* id : {"u1", "u2"})
        EXPECT_EQ(countBehindTheStore(std::string("SELECT count(*) FROM field_index WHERE id = '") + id + "'",
                                      std::string("SELECT count(*) FROM zorvanta.field_index WHERE id = '") + id + "'"),
                  5)
            << id;
}

TEST_P(StoreTest, ReadsOnlyTheFieldsAskedFor) {
    const auto written = put("users", "u1", {{"walletBalance", Value(5)}, {"gameHistory", Value(Array{Value(1)})}, {"name", Value("x")}});
    const auto s = db.getFields({"users", "u1"}, {"name", "walletBalance", "absent"});
    ASSERT_TRUE(s.exists);
    EXPECT_EQ(s.version, written.version);  // the whole document's, for a transaction's read
    std::vector<std::string> keys;
    for (const auto& [k, v] : s.data) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"walletBalance", "name"}));
    EXPECT_TRUE(s.field("walletBalance")->isInteger());
    const auto missing = db.getFields({"users", "ghost"}, {"name"});
    EXPECT_FALSE(missing.exists);
    EXPECT_EQ(missing.version, 0);
}

TEST_P(StoreTest, ServerTimestampIsTheCommitTime) {
    using namespace std::chrono;
    const auto before = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    put("active_games", "g1", {{"startTime", Value(ServerTimestamp{})}, {"inner", Value(Map{{"at", Value(ServerTimestamp{})}})}});
    const auto after = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    const auto s = db.get({"active_games", "g1"});
    ASSERT_TRUE(s.field("startTime")->isTimestamp());
    EXPECT_GE(s.field("startTime")->asTimestamp().micros, before);
    EXPECT_LE(s.field("startTime")->asTimestamp().micros, after);
    EXPECT_EQ(s.field("inner")->asMap().find("at")->asTimestamp(), s.field("startTime")->asTimestamp());
    EXPECT_EQ(codeOf([&] { put("x", "y", {{"a", Value(Array{Value(ServerTimestamp{})})}}); }), code::kInvalidArgument);
}

TEST_P(StoreTest, GeneratedIdsAreTwentyLettersAndDigits) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const auto p = addDocument(db, "transactions", {{"n", Value(i)}});
        EXPECT_EQ(p.id.size(), 20u);
        for (char c : p.id) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << p.id;
        seen.insert(p.id);
    }
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_EQ(db.query(Query{"transactions"}).documents.size(), 200u);
}

TEST_P(StoreTest, FiltersCompareIntegersAndDoublesByValueAndMatchOnlyTheirType) {
    put("users", "int0", {{"depositRequest", Value(0)}});
    put("users", "dbl0", {{"depositRequest", Value(0.0)}});
    put("users", "int50", {{"depositRequest", Value(50)}});
    put("users", "dbl99", {{"depositRequest", Value(99.5)}});
    put("users", "text", {{"depositRequest", Value("100")}});
    put("users", "null", {{"depositRequest", Value()}});
    put("users", "absent", {{"other", Value(1)}});
    put("users", "true", {{"depositRequest", Value(true)}});
    using Op = Filter::Op;
    struct Case {
        Op op;
        Value v;
        std::vector<std::string> expected;  // in id order
    } cases[] = {
        {Op::Greater, Value(0.0), {"dbl99", "int50"}},
        {Op::Greater, Value(0), {"dbl99", "int50"}},
        {Op::GreaterOrEqual, Value(0), {"dbl0", "dbl99", "int0", "int50"}},
        {Op::Equal, Value(0), {"dbl0", "int0"}},
        {Op::Equal, Value(50.0), {"int50"}},
        {Op::Less, Value(50), {"dbl0", "int0"}},
        {Op::LessOrEqual, Value(50), {"dbl0", "int0", "int50"}},
        {Op::Greater, Value("1"), {"text"}},
        {Op::Equal, Value(), {"null"}},
        {Op::Equal, Value(true), {"true"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.op));
        EXPECT_EQ(ids(Query{"users"}.where("depositRequest", c.op, c.v)), c.expected);
    }
}

TEST_P(StoreTest, OrdersByKeysThenIdAndLimits) {
    put("g", "a", {{"multiplier", Value(2.5)}, {"day", Value(1)}});
    put("g", "b", {{"multiplier", Value(3)}, {"day", Value(1)}});
    put("g", "c", {{"multiplier", Value(1.2)}, {"day", Value(2)}});
    put("g", "d", {{"multiplier", Value(3.0)}, {"day", Value(2)}});
    put("g", "e", {{"day", Value(2)}});  // no multiplier: left out of a query ordered by it
    EXPECT_EQ(ids(Query{"g"}.order("multiplier", true)), (std::vector<std::string>{"d", "b", "a", "c"}));
    EXPECT_EQ(ids(Query{"g"}.order("multiplier")), (std::vector<std::string>{"c", "a", "b", "d"}));
    EXPECT_EQ(ids(Query{"g"}.order("multiplier", true).take(2)), (std::vector<std::string>{"d", "b"}));
    EXPECT_EQ(ids(Query{"g"}.order("multiplier").take(3)), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(ids(Query{"g"}.where("day", Filter::Op::Equal, Value(2)).order("multiplier", true)), (std::vector<std::string>{"d", "c"}));
    EXPECT_EQ(ids(Query{"g"}.order("day").order("multiplier", true)), (std::vector<std::string>{"b", "a", "d", "c"}));
    EXPECT_EQ(ids(Query{"g"}.where("multiplier", Filter::Op::GreaterOrEqual, Value(2.5)).order("multiplier").take(1)),
              (std::vector<std::string>{"a"}));
    EXPECT_EQ(ids(Query{"g"}.take(2)), (std::vector<std::string>{"a", "b"}));
}

// A listing goes page by page on a server: every document once, in id order, across the
// pages' edges, and only the collection's own; empty documents too.
TEST_P(StoreTest, AListingHandsEveryDocumentOnceInIdOrder) {
    std::vector<Write> writes;
    std::vector<std::string> expected;
    for (int i = 0; i < 1201; ++i) {
        expected.push_back("d" + std::to_string(10000 + i));
        writes.push_back(Write::set({"many", expected.back()}, i % 7 ? Map{{"n", Value(i)}} : Map{}));
    }
    writes.push_back(Write::set({"manyOther", "x"}, {{"n", Value(1)}}));
    db.commit(writes);
    std::vector<std::string> listed;
    db.forEachDocument("many", [&](const EncodedDocument& d) {
        listed.push_back(d.path.id);
        EXPECT_EQ(decodeDocument(d.path, d.data).size(), (std::stoi(d.path.id.substr(1)) - 10000) % 7 ? 1u : 0u) << d.path.id;
        return true;
    });
    EXPECT_EQ(listed, expected);
}

TEST_P(StoreTest, LongValuesStillFilterExactly) {
    const std::string base(600, 'x');  // longer than an index key
    put("t", "one", {{"k", Value(base + "1")}});
    put("t", "two", {{"k", Value(base + "2")}});
    EXPECT_EQ(ids(Query{"t"}.where("k", Filter::Op::Equal, Value(base + "2"))), (std::vector<std::string>{"two"}));
    EXPECT_EQ(ids(Query{"t"}.where("k", Filter::Op::Greater, Value(base + "1"))), (std::vector<std::string>{"two"}));
    EXPECT_EQ(ids(Query{"t"}.order("k", true).take(1)), (std::vector<std::string>{"two"}));
}

TEST_P(StoreTest, ACommitIsRefusedWhenADocumentReadHasChanged) {
    const auto s = put("users", "u1", {{"walletBalance", Value(100.0)}});
    db.commit({Write::update({"users", "u1"}, {{"walletBalance", Value(90.0)}})});
    EXPECT_EQ(codeOf([&] {
                  db.commit({Write::update({"users", "u1"}, {{"walletBalance", Value(200.0)}})}, {{s.path, s.version}});
              }),
              code::kAborted);
    EXPECT_DOUBLE_EQ(db.get({"users", "u1"}).field("walletBalance")->asDouble(), 90.0);
    // A read of a missing document is version 0: creating it meanwhile is a change too.
    db.commit({Write::set({"users", "u2"}, {})});
    EXPECT_EQ(codeOf([&] { db.commit({Write::set({"users", "u2"}, {{"x", Value(1)}})}, {{{"users", "u2"}, 0}}); }), code::kAborted);
}

TEST_P(StoreTest, TransactionsRetryOnConflictAndAHandlerErrorWritesNothing) {
    put("users", "u1", {{"walletBalance", Value(100)}});
    int calls = 0;
    const int attempts = runTransaction(db, [&](Transaction& tx) {
        const auto s = tx.get({"users", "u1"});
        if (++calls == 1) db.commit({Write::update({"users", "u1"}, {{"walletBalance", Value(150.0)}})});  // a rival
        tx.update({"users", "u1"}, {{"walletBalance", Value(s.field("walletBalance")->asNumber() + 10.0)}});
    });
    EXPECT_EQ(attempts, 2);
    EXPECT_DOUBLE_EQ(db.get({"users", "u1"}).field("walletBalance")->asDouble(), 160.0);

    EXPECT_THROW(runTransaction(db,
                                [&](Transaction& tx) {
                                    tx.get({"users", "u1"});
                                    tx.update({"users", "u1"}, {{"walletBalance", Value(0.0)}});
                                    throw Error(code::kNotFound, "User document not found");
                                }),
                 Error);
    EXPECT_DOUBLE_EQ(db.get({"users", "u1"}).field("walletBalance")->asDouble(), 160.0);

    // A rival that wins every race: the transaction keeps trying for its whole time, not
    // for a fixed number of attempts (six at least fit into a second of growing pauses),
    // and then gives up having written nothing.
    calls = 0;
    const auto started = std::chrono::steady_clock::now();
    constexpr std::chrono::seconds kBudget{1};
    EXPECT_EQ(codeOf([&] {
                  runTransaction(
                      db,
                      [&](Transaction& tx) {
                          ++calls;
                          tx.get({"users", "u1"});
                          db.commit({Write::update({"users", "u1"}, {{"rival", Value(calls)}})});
                          tx.update({"users", "u1"}, {{"walletBalance", Value(1.0)}});
                      },
                      kBudget);
              }),
              code::kAborted);
    EXPECT_GE(std::chrono::steady_clock::now() - started, kBudget);
    EXPECT_GT(calls, 5);
    EXPECT_DOUBLE_EQ(db.get({"users", "u1"}).field("walletBalance")->asDouble(), 160.0);
}

TEST_P(StoreTest, ChangesAreReportedSinceAVersion) {
    const Version start = db.latestVersion();
    put("users", "a", {});
    put("users", "b", {});
    put("users", "a", {{"x", Value(1)}});
    const auto batch = db.changesSince(start);
    EXPECT_FALSE(batch.truncated);
    EXPECT_EQ(batch.latest, start + 3);
    EXPECT_EQ(batch.changed, (std::vector<DocumentPath>{{"users", "a"}, {"users", "b"}}));
    EXPECT_TRUE(db.changesSince(batch.latest).changed.empty());
}

STORE_BACKENDS(StoreTest);

TEST(ServerAddress, AddressesWithAPasswordAreRefusedAndAnUnreachableServerIsUnavailable) {
    // The password belongs in the password file, never in the settings.
    try {
        openStore("postgresql://zorvanta:hunter22@127.0.0.1:1/zorvanta");
        ADD_FAILURE() << "a URI with a password was accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), code::kInvalidArgument);
        EXPECT_EQ(std::string(e.what()).find("hunter22"), std::string::npos);
    }
    EXPECT_EQ(codeOf([&] { openStore("postgresql://zorvanta@127.0.0.1/zorvanta?password=hunter22"); }), code::kInvalidArgument);
    EXPECT_EQ(codeOf([&] { openStore("postgresql://zorvanta@127.0.0.1:1/zorvanta?connect_timeout=2"); }), code::kUnavailable);
    EXPECT_EQ(codeOf([&] { openStore("postgresql://[bad"); }), code::kInvalidArgument);
}

class ServerStore : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testServerUri()) GTEST_SKIP() << kNoTestServer;
        store.emplace(StoreKind::Postgres);
    }
    std::optional<TestStore> store;
};

TEST_F(ServerStore, AWrongOrMissingPasswordIsUnavailable) {
    ::setenv("PGPASSWORD", "not-the-password", 1);  // libpq prefers it to the password file
    const auto wrong = codeOf([&] { store->open(); });
    ::unsetenv("PGPASSWORD");
    EXPECT_EQ(wrong, code::kUnavailable);
    // A role the password file knows nothing about.
    EXPECT_EQ(codeOf([&] { openStore(testServerUriFor(store->databaseName(), "zorvanta_nobody")); }), code::kUnavailable);
}

TEST_F(ServerStore, SurvivesReopeningAndRefusesAForeignSchema) {
    store->open()->database().commit({Write::set({"users", "u1"}, {{"walletBalance", Value(7)}})});
    EXPECT_EQ(store->open()->database().get({"users", "u1"}).field("walletBalance")->asInteger(), 7);

    TestStore foreign(StoreKind::Postgres);
    foreign.superuserExec("CREATE SCHEMA zorvanta; CREATE TABLE zorvanta.meta(key text, value bigint)");
    EXPECT_EQ(codeOf([&] { foreign.open(); }), code::kDataLoss);
}

TEST_F(ServerStore, ConnectionsCutByTheServerAreReplaced) {
    auto backend = store->open();
    Database& db = backend->database();
    db.commit({Write::set({"users", "u1"}, {{"walletBalance", Value(1)}})});
    // What a server restart does to every idle connection of the pool.
    store->superuserExec(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
        "AND pid <> pg_backend_pid()");
    EXPECT_EQ(db.get({"users", "u1"}).field("walletBalance")->asInteger(), 1);
    db.commit({Write::update({"users", "u1"}, {{"walletBalance", Value(2)}})});
    EXPECT_EQ(db.get({"users", "u1"}).field("walletBalance")->asInteger(), 2);
}

TEST_F(ServerStore, TheConnectionUsesTlsWhenTheAddressAsksForIt) {
    auto backend = openStore(store->location() + "?sslmode=require");
    backend->database().commit({Write::set({"users", "u1"}, {})});
    EXPECT_EQ(store->superuserText("SELECT count(*) FROM pg_stat_ssl s JOIN pg_stat_activity a USING (pid) "
                                   "WHERE NOT s.ssl AND a.application_name = 'zorvanta' AND a.datname = current_database()"),
              "0\n");
    EXPECT_NE(store->superuserText("SELECT count(*) FROM pg_stat_ssl s JOIN pg_stat_activity a USING (pid) "
                                   "WHERE s.ssl AND a.application_name = 'zorvanta' AND a.datname = current_database()"),
              "0\n");
}

TEST_F(ServerStore, ProgramsOpeningAFreshDatabaseTogetherAllSucceed) {
    std::vector<std::thread> threads;
    std::atomic<int> opened{0};
    for (int i = 0; i < 6; ++i)
        threads.emplace_back([&] {
            try {
                store->open();
                ++opened;
            } catch (const Error& e) {
                ADD_FAILURE() << e.code() << ": " << e.what();
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(opened.load(), 6);
}

TEST_P(StoreFile, SurvivesReopeningAndRefusesForeignOrDamagedFiles) {
    ONLY_FOR_THE_FILE("a server database is recognised by its schema (ServerStore.SurvivesReopeningAndRefusesAForeignSchema)");
    TempDir dir;
    const auto path = dir.file("store.db").string();
    {
        auto b = openSqliteStore(path);
        b->database().commit({Write::set({"users", "u1"}, {{"walletBalance", Value(7)}})});
    }
    EXPECT_EQ(openSqliteStore(path)->database().get({"users", "u1"}).field("walletBalance")->asInteger(), 7);

    const auto garbage = dir.file("garbage.db");
    std::ofstream(garbage) << std::string(8192, 'z');
    EXPECT_EQ(codeOf([&] { openSqliteStore(garbage.string()); }), code::kDataLoss);
    EXPECT_EQ(std::filesystem::file_size(garbage), 8192u);  // left as it was

    EXPECT_EQ(codeOf([&] { openSqliteStore((dir.path() / "missing-folder" / "x.db").string()); }), code::kUnavailable);
    EXPECT_EQ(codeOf([&] { openSqliteStore(dir.path().string()); }), code::kUnavailable);
}

// A store made before long records were kept in parts is read as it is, gains their
// tables when a writer opens it, and then keeps a long record in parts; a store of a
// version after this one is refused.
TEST_P(StoreFile, AnEarlierVersionsStoreIsReadAndUpgradedALaterOnesRefused) {
    ONLY_FOR_THE_FILE("the server's schema has versions of its own (FirstVersionStore)");
    TempDir dir;
    const auto path = dir.file("store.db").string();
    openSqliteStore(path)->database().commit({Write::set({"users", "u1"}, {{"walletBalance", Value(7)}})});
    rawSql(path, "DROP TABLE document_parts; DROP TABLE document_part_lists; PRAGMA user_version=1");
    EXPECT_EQ(openSqliteStore(path, StoreAccess::Read)->database().get({"users", "u1"}).field("walletBalance")->asInteger(), 7);
    EXPECT_EQ(rawCount(path, "SELECT count(*) FROM sqlite_master WHERE name = 'document_parts'"), 0);

    Array history(20000, Value(Map{{"betAmount", Value(50.0)}}));
    {
        auto b = openSqliteStore(path);
        b->database().commit({Write::update({"users", "u1"}, {{"gameHistory", Value(history)}})});
        EXPECT_EQ(b->database().get({"users", "u1"}).field("gameHistory")->asArray().size(), 20000u);
    }
    EXPECT_EQ(rawCount(path, "PRAGMA user_version"), 2);
    EXPECT_GT(rawCount(path, "SELECT count(*) FROM document_parts"), 0);

    rawSql(path, "PRAGMA user_version=3");
    EXPECT_EQ(codeOf([&] { openSqliteStore(path); }), code::kFailedPrecondition);
}

TEST_P(StoreFile, DamageInsideTheFileIsReportedNotHidden) {
    ONLY_FOR_THE_FILE("the server keeps its own pages and checks them itself");
    TempDir dir;
    const auto path = dir.file("store.db").string();
    {
        auto b = openSqliteStore(path);
        for (int i = 0; i < 2000; ++i)
            b->database().commit({Write::set({"users", "u" + std::to_string(i)}, {{"pad", Value(std::string(200, 'p'))}})});
    }
    // Overwrite pages in the middle of the file, leaving the header intact.
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(8 * 4096);
        const std::string junk(16 * 4096, '\x5a');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    EXPECT_EQ(codeOf([&] {
                  auto b = openSqliteStore(path);
                  b->database().query(Query{"users"});
              }),
              code::kDataLoss);
}

TEST(ValueCodec, RejectsMalformedBuffers) {
    const std::string good = encodeValue(Value(Map{{"a", Value(Array{Value(1), Value("x")})}}));
    EXPECT_NO_THROW(decodeValue(good));
    for (std::size_t cut = 0; cut < good.size(); ++cut) EXPECT_THROW(decodeValue(good.substr(0, cut)), Error) << cut;
    EXPECT_THROW(decodeValue(good + "x"), Error);
    EXPECT_THROW(decodeValue(std::string("\x08\xff\xff\xff\xff\x0f", 6)), Error);  // a huge element count
    std::string deep;
    for (int i = 0; i < 100; ++i) deep += std::string("\x08\x01", 2);  // arrays of one array ...
    EXPECT_THROW(decodeValue(deep + std::string(1, '\x00')), Error);   // ... nested too deeply
}

// A document whose stored form is damaged fails the calls that read it, by name,
// and leaves the connection that read it fit for every later call.
TEST_P(StoreTest, ADamagedDocumentIsNamedAndBlocksNothingElse) {
    db.commit({Write::set({"users", "bad"}, {{"walletBalance", Value(5.0)}, {"tag", Value("x")}}),
               Write::set({"users", "good"}, {{"walletBalance", Value(1.0)}})});
    behindTheStore("UPDATE documents SET data = x'05ff' WHERE collection = 'users' AND id = 'bad'",
                   "UPDATE zorvanta.documents SET data = '\\x05ff'::bytea WHERE collection = 'users' AND id = 'bad'");

    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(messageOf([&] {
                      db.get({"users", "bad"});
                  }).rfind("data-loss: The document users/bad is damaged", 0),
                  0u)
            << messageOf([&] {
                   db.get({"users", "bad"});
               });
        EXPECT_NE(messageOf([&] { db.query(Query{"users"}); }).find("users/bad"), std::string::npos);
        EXPECT_NE(messageOf([&] {
                      db.commit({Write::update({"users", "bad"}, {{"tag", Value("y")}})});
                  }).find("users/bad"),
                  std::string::npos);
    }

    // Another handle commits; this one still sees it and still commits itself.
    const Version before = db.latestVersion();
    store.open()->database().commit({Write::set({"users", "other"}, {{"walletBalance", Value(2.0)}})});
    EXPECT_EQ(db.changesSince(before).changed, (std::vector<DocumentPath>{{"users", "other"}}));
    EXPECT_NO_THROW(db.commit({Write::update({"users", "good"}, {{"walletBalance", Value(3.0)}})}));
    EXPECT_EQ(store.open()->database().get({"users", "good"}).field("walletBalance")->asDouble(), 3.0);

    // A listing goes on past it.
    const auto listed = db.listCollection("users");
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].snapshot.id(), "bad");
    EXPECT_FALSE(listed[0].snapshot.exists);
    EXPECT_NE(listed[0].damage.find("Malformed"), std::string::npos) << listed[0].damage;
    EXPECT_EQ(listed[1].snapshot.id(), "good");
    EXPECT_TRUE(listed[1].damage.empty());
    EXPECT_EQ(listed[1].snapshot.field("walletBalance")->asDouble(), 3.0);
    EXPECT_EQ(listed[2].snapshot.id(), "other");

    // It can be deleted, index entries and all.
    db.commit({Write::remove({"users", "bad"})});
    EXPECT_FALSE(db.get({"users", "bad"}).exists);
    EXPECT_EQ(countBehindTheStore("SELECT count(*) FROM field_index WHERE id = 'bad'",
                                  "SELECT count(*) FROM zorvanta.field_index WHERE id = 'bad'"),
              0);
    EXPECT_EQ(db.query(Query("users").where("walletBalance", Filter::Op::Greater, Value(0))).documents.size(), 2u);
}

// A SQLite file of another program is refused without a byte changing.
TEST_P(StoreFile, AForeignSqliteFileIsLeftByteForByte) {
    ONLY_FOR_THE_FILE("the application id marks SQLite files; a server database is recognised by its schema");
    TempDir dir;
    const auto path = dir.file("other.db").string();
    rawSql(path, "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES ('keep me');");
    const std::string before = fileBytes(path);
    for (auto access : {StoreAccess::ReadWrite, StoreAccess::Read}) {
        const std::string message = messageOf([&] { openSqliteStore(path, access); });
        EXPECT_EQ(message, "data-loss: The file " + path + " is not a Zorvanta store; it was left as it is");
        EXPECT_EQ(fileBytes(path), before);
        EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    }
}

// Opened for reading, a store is read and never created, initialised or changed.
TEST_P(StoreFile, OpenedForReadingNothingIsCreatedOrChanged) {
    ONLY_FOR_THE_FILE("read-only opening guards a file; on a server the role's rights decide what may change");
    TempDir dir;
    const auto missing = dir.file("missing.db").string();
    EXPECT_EQ(codeOf([&] { openSqliteStore(missing, StoreAccess::Read); }), code::kUnavailable);
    EXPECT_FALSE(std::filesystem::exists(missing));

    const auto empty = dir.file("empty.db").string();
    std::ofstream{empty};
    EXPECT_EQ(codeOf([&] { openSqliteStore(empty, StoreAccess::Read); }), code::kDataLoss);
    EXPECT_EQ(std::filesystem::file_size(empty), 0u);

    const auto path = dir.file("store.db").string();
    openSqliteStore(path)->database().commit({Write::set({"users", "u"}, {{"walletBalance", Value(7)}})});
    const std::string before = fileBytes(path);
    {
        auto reader = openSqliteStore(path, StoreAccess::Read);
        EXPECT_EQ(reader->database().get({"users", "u"}).field("walletBalance")->asInteger(), 7);
        EXPECT_EQ(reader->database().listCollection("users").size(), 1u);
        EXPECT_EQ(reader->database().query(Query{"users"}).documents.size(), 1u);
        EXPECT_NE(codeOf([&] { reader->database().commit({Write::remove({"users", "u"})}); }), "no error");
    }
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(openSqliteStore(path)->database().get({"users", "u"}).field("walletBalance")->asInteger(), 7);
}

// The store holds every wallet and the password hashes: only its owner may read it.
TEST_P(StoreFile, IsCreatedReadableByTheOwnerOnly) {
    ONLY_FOR_THE_FILE("the server keeps its files itself; who may read the store is the roles' and pg_hba's");
    TempDir dir;
    const mode_t saved = ::umask(022);
    {
        const auto path = dir.file("store.db").string();
        auto backend = openSqliteStore(path);
        backend->database().commit({Write::set({"users", "u"}, {{"walletBalance", Value(1)}})});
        for (const char* suffix : {"", "-wal", "-shm"}) {
            ASSERT_TRUE(std::filesystem::exists(path + suffix)) << suffix;
            EXPECT_EQ(modeOf(path + suffix), 0600u) << suffix;
        }
    }
    const auto folder = dir.path() / "data" / "zorvanta";
    createStoreFolder(folder);
    EXPECT_EQ(modeOf(dir.path() / "data"), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
    createStoreFolder(folder);  // there already: fine
    ::umask(saved);
}

STORE_BACKENDS(StoreFile);

// Maps of many keys keep every map rule: insertion order, replacement in place,
// look-up, removal, equality regardless of order, and the round trips.
TEST(BigMaps, KeepOrderLookupAndRoundTrips) {
    constexpr int kKeys = 80000;
    Map m;
    for (int i = 0; i < kKeys; ++i) m.set("k" + std::to_string(i), Value(i));
    m.set("k5", Value("five"));  // replaced where it stands
    ASSERT_EQ(m.size(), static_cast<std::size_t>(kKeys));
    int i = 0;
    for (const auto& [key, value] : m) {
        ASSERT_EQ(key, "k" + std::to_string(i));
        ++i;
    }
    EXPECT_EQ(m.find("k5")->asText(), "five");
    EXPECT_EQ(m.find("k79999")->asInteger(), 79999);
    EXPECT_EQ(m.find("k80000"), nullptr);
    EXPECT_TRUE(m.erase("k3"));
    EXPECT_FALSE(m.erase("k3"));
    EXPECT_EQ(m.find("k3"), nullptr);
    EXPECT_EQ(m.find("k4")->asInteger(), 4);
    EXPECT_EQ(m.find("k79999")->asInteger(), 79999);

    Map reversed;
    for (auto it = m.end(); it != m.begin();) {
        --it;
        reversed.set(it->first, it->second);
    }
    EXPECT_EQ(reversed, m);
    reversed.set("k7", Value(-7));
    EXPECT_FALSE(reversed == m);

    EXPECT_EQ(decodeMap(encodeMap(m)), m);
    const Map parsed = parseJsonObject(toJson(m));
    EXPECT_EQ(parsed, m);
    EXPECT_EQ(parsed.begin()->first, "k0");
    std::string withDuplicate = toJson(m);
    withDuplicate.back() = ',';
    withDuplicate += "\"k79999\":1}";
    EXPECT_NE(messageOf([&] { parseJsonObject(withDuplicate); }).find("duplicate key \"k79999\""), std::string::npos);
}

}  // namespace

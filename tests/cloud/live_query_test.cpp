// Live queries in their change form: the changes a listener is told, applied to what
// it holds, always give the same result as running the query again.

#include <gtest/gtest.h>

#include <random>

#include "live_query.h"
#include "query_match.h"
#include "store_backend.h"
#include "temp_dir.h"

using namespace cloud;

namespace {

std::vector<std::string> ids(const std::vector<DocumentSnapshot>& docs) {
    std::vector<std::string> out;
    for (const auto& d : docs) out.push_back(d.id() + "@" + std::to_string(d.version));
    return out;
}

// Random writes to a small collection, checked after each commit against the query run afresh.
void checkAgainstRerun(const Query& q, unsigned seed) {
    TempDir dir;
    auto backend = openSqliteStore(dir.file("s.db").string());
    Database& db = backend->database();
    std::mt19937 rng(seed);
    LiveQuery live(q);
    LiveResult held;
    held.apply(live.refresh(db));
    Version seen = db.latestVersion();
    for (int step = 0; step < 300; ++step) {
        std::vector<Write> writes;
        const int n = 1 + static_cast<int>(rng() % 3);
        for (int i = 0; i < n; ++i) {
            const DocumentPath p{rng() % 5 == 0 ? "other" : "users", "u" + std::to_string(rng() % 12)};
            switch (rng() % 4) {
                case 0:
                    writes.push_back(Write::remove(p));
                    break;
                case 1:
                    writes.push_back(Write::set(p, {{"tag", Value("x")}}));
                    break;  // no balance: leaves an ordered result
                default: {
                    const auto r = static_cast<int>(rng() % 7);
                    writes.push_back(Write::set(p, {{"balance", r % 2 ? Value(r) : Value(r * 1.0)}, {"request", Value(r - 3)}}));
                }
            }
        }
        db.commit(writes);
        const ChangeBatch batch = db.changesSince(seen);
        seen = batch.latest;
        std::map<DocumentPath, DocumentSnapshot> cache;
        const QueryChanges changes = live.update(db, batch.changed, [&](const DocumentPath& p) -> const DocumentSnapshot& {
            return cache.try_emplace(p, db.get(p)).first->second;
        });
        EXPECT_FALSE(changes.initial);
        held.apply(changes);
        ASSERT_EQ(ids(held.documents(q)), ids(db.query(q).documents)) << "step " << step;
    }
}

TEST(LiveQueryTest, ChangesAppliedToTheHeldResultEqualTheQueryRunAgain) {
    checkAgainstRerun(Query("users"), 1);
    checkAgainstRerun(Query("users").where("request", Filter::Op::Greater, Value(0.0)), 2);
    checkAgainstRerun(Query("users").order("balance", true), 3);
    // With a limit the query runs again when a change reaches into the result.
    checkAgainstRerun(Query("users").order("balance", true).take(3), 4);
    checkAgainstRerun(Query("users").where("request", Filter::Op::GreaterOrEqual, Value(0)).order("balance").take(2), 5);
}

TEST(LiveQueryTest, TheFirstResultIsAllAdditionsAndAnUnchangedResultTellsNothing) {
    TempDir dir;
    auto backend = openSqliteStore(dir.file("s.db").string());
    Database& db = backend->database();
    db.commit({Write::set({"users", "a"}, {{"r", Value(1)}}), Write::set({"users", "b"}, {{"r", Value(0)}})});
    LiveQuery live(Query("users").where("r", Filter::Op::Greater, Value(0)));
    const QueryChanges first = live.refresh(db);
    EXPECT_TRUE(first.initial);
    ASSERT_EQ(first.changes.size(), 1u);
    EXPECT_EQ(first.changes[0].type, DocumentChange::Type::Added);

    db.commit({Write::update({"users", "b"}, {{"x", Value(1)}})});
    DocumentSnapshot b = db.get({"users", "b"});
    EXPECT_TRUE(live.update(db, {{"users", "b"}}, [&](const DocumentPath&) -> const DocumentSnapshot& { return b; }).changes.empty());
    const QueryChanges again = live.refresh(db);
    EXPECT_FALSE(again.initial);
    EXPECT_TRUE(again.changes.empty());
}

TEST(ChangeMergerTest, WaitingDeliveriesFoldIntoOne) {
    auto doc = [](const char* id, Version v) {
        DocumentSnapshot s;
        s.path = {"users", id};
        s.exists = true;
        s.version = v;
        return s;
    };
    using T = DocumentChange::Type;
    ChangeMerger m;
    m.add({true, {{T::Added, doc("a", 1)}, {T::Added, doc("b", 1)}}});
    m.add({false, {{T::Modified, doc("a", 2)}, {T::Removed, doc("b", 1)}, {T::Added, doc("c", 3)}, {T::Removed, doc("d", 1)}}});
    m.add({false, {{T::Removed, doc("c", 3)}, {T::Added, doc("d", 4)}, {T::Modified, doc("e", 4)}}});
    const QueryChanges out = m.take();
    EXPECT_TRUE(out.initial);
    ASSERT_EQ(out.changes.size(), 3u);
    // a: added then modified is an addition of the newest; b and c came and went;
    // d: removed then added back is a modification; e: modified.
    EXPECT_EQ(out.changes[0].type, T::Added);
    EXPECT_EQ(out.changes[0].document.version, 2);
    EXPECT_EQ(out.changes[1].document.id(), "d");
    EXPECT_EQ(out.changes[1].type, T::Modified);
    EXPECT_EQ(out.changes[1].document.version, 4);
    EXPECT_EQ(out.changes[2].type, T::Modified);
    EXPECT_TRUE(m.empty());
}

}  // namespace

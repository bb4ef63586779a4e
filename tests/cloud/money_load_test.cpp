// A short money load on each backend: many players and an administrator at once,
// and afterwards every rupee accounted for. The long run is in scripts/bench.

#include <gtest/gtest.h>

#include "money_load.h"
#include "test_store.h"

namespace {

class MoneyLoad : public StoreKindTest {
protected:
    TestStore store{runnable(GetParam())};
};

TEST_P(MoneyLoad, EveryBalanceAddsUpAfterPlayersAndAnAdministratorRunTogether) {
    auto r = runMoneyLoad(store.location(), 20, std::chrono::seconds(3));
    EXPECT_EQ(r.mismatches, 0);
    EXPECT_EQ(r.errors, 0);
    EXPECT_GT(r.operations, 0);
    // How much gets done in the time is a figure for the benchmark, not a rule: on a
    // busy machine the administrator's first approval may come after the short run, so
    // a longer one on a fresh store must then see approvals, with the sums exact again.
    if (r.depositsApproved == 0) {
        TestStore longer{runnable(GetParam())};
        r = runMoneyLoad(longer.location(), 20, std::chrono::seconds(15));
        EXPECT_EQ(r.mismatches, 0);
        EXPECT_EQ(r.errors, 0);
        EXPECT_GT(r.depositsApproved, 0);
    }
    RecordProperty("operations", static_cast<int>(r.operations));
    RecordProperty("depositsApproved", static_cast<int>(r.depositsApproved));
}

STORE_BACKENDS(MoneyLoad);

}  // namespace

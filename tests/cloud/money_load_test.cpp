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
    const auto r = runMoneyLoad(store.location(), 20, std::chrono::seconds(3));
    EXPECT_EQ(r.mismatches, 0);
    EXPECT_EQ(r.errors, 0);
    EXPECT_GT(r.operations, 100);
    EXPECT_GT(r.depositsApproved, 0);
}

STORE_BACKENDS(MoneyLoad);

}  // namespace

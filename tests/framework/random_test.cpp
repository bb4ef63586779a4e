/*
 * Checks the random sources. A ScriptedRandom, while it exists, is what Random::instance returns;
 * it hands out preset reals and integers in order and ends the process with a message on any draw
 * it has no value for or whose value is out of range. PseudoRandom stays in range and repeats its
 * sequence for the same seed.
 */
#include "pseudo_random.h"
#include "random.h"
#include "scripted_random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

TEST(ScriptedRandom, HandsOutItsScriptInOrderWhileInstalled) {
    fw::Random &before = fw::Random::instance();
    {
        fw::ScriptedRandom script;
        // Reals and integers are kept in separate queues, so the interleaved draws below each take
        // from their own queue in order.
        script.reals({0.25, 0.999}).ints({3, 0});
        fw::Random &random = fw::Random::instance();
        EXPECT_EQ(&random, &script);
        EXPECT_EQ(random.nextInt(4), 3);
        EXPECT_EQ(random.nextDouble(), 0.25);
        // nextBool takes the next integer: the scripted 0 gives false and empties the integer
        // queue, leaving 0.999 for the real draw.
        EXPECT_FALSE(random.nextBool());
        EXPECT_EQ(random.nextDouble(), 0.999);
        EXPECT_EQ(script.realsLeft() + script.intsLeft(), 0);
    }
    EXPECT_EQ(&fw::Random::instance(), &before);
}

TEST(ScriptedRandomDeathTest, FailsLoudlyOnADrawItWasNotGiven) {
    // The threadsafe style re-runs the test binary in a child process for each death check.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            fw::ScriptedRandom script;
            script.reals({0.5});
            script.nextDouble();
            script.nextDouble();
        },
        "no scripted real left");
    EXPECT_DEATH(
        {
            fw::ScriptedRandom script;
            script.nextInt(6);
        },
        "no scripted integer left");
    EXPECT_DEATH(
        {
            fw::ScriptedRandom script;
            script.ints({6});
            script.nextInt(6);
        },
        "outside \\[0, 6\\)");
}

TEST(PseudoRandom, StaysInRangeAndRepeatsForTheSameSeed) {
    fw::PseudoRandom random;
    std::set<int> faces;
    for (int i = 0; i < 10000; ++i) {
        const double u = random.nextDouble();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        const int face = random.nextInt(6);
        ASSERT_GE(face, 0);
        ASSERT_LT(face, 6);
        faces.insert(face);
    }
    // Over 10000 draws, all six faces must have appeared.
    EXPECT_EQ(faces.size(), 6u);
    // With a bound of 1, the only possible result is 0.
    EXPECT_EQ(random.nextInt(1), 0);

    fw::PseudoRandom a(7), b(7), c(8);
    std::vector<double> da, db, dc;
    for (int i = 0; i < 5; ++i) {
        da.push_back(a.nextDouble());
        db.push_back(b.nextDouble());
        dc.push_back(c.nextDouble());
    }
    EXPECT_EQ(da, db);
    // A different seed must already differ somewhere within the first five draws.
    EXPECT_NE(da, dc);
}

}  // namespace

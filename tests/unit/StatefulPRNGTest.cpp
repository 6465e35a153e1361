#include "engine/StatefulPRNG.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using vandrell::StatefulPRNG;

namespace
{
std::vector<int> rawDraws (unsigned int seed, int count)
{
    std::srand (seed);
    std::vector<int> draws;
    for (int i = 0; i < count; ++i)
        draws.push_back (std::rand());
    return draws;
}

float asValue (int draw) { return (float) draw / (float) RAND_MAX; }
} // namespace

TEST (StatefulPRNG, StartsAtZeroWithDistanceOneTenth)
{
    const StatefulPRNG random;
    EXPECT_EQ (random.getLastValue(), 0.0f);
    EXPECT_EQ (random.getMinimumDistance(), 0.1f);
}

TEST (StatefulPRNG, AcceptedValuesKeepTheMinimumDistance)
{
    std::srand (2024);
    StatefulPRNG random;
    random.setMinimumDistance (0.25f);

    int accepted = 0;
    for (int i = 0; i < 20000; ++i)
    {
        const auto previous = random.getLastValue();
        const auto value = random.generateValue();
        ASSERT_GE (value, 0.0f);
        ASSERT_LE (value, 1.0f);
        if (random.getLastValue() != previous)
        {
            ++accepted;
            ASSERT_EQ (random.getLastValue(), value);
            ASSERT_GE (std::abs (value - previous), 0.25f);
        }
    }
    // Ten tries almost never all fail at this distance.
    EXPECT_GT (accepted, 19900);
}

TEST (StatefulPRNG, FirstFittingCandidateIsTakenFromTheCLibrary)
{
    const auto draws = rawDraws (77, 10);

    // Distance 0: the first draw always fits, and only one draw is used.
    std::srand (77);
    StatefulPRNG random;
    random.setMinimumDistance (0.0f);
    EXPECT_EQ (random.generateValue(), asValue (draws[0]));
    EXPECT_EQ (random.getLastValue(), asValue (draws[0]));
    EXPECT_EQ (std::rand(), draws[1]);
}

TEST (StatefulPRNG, AfterTenFailuresTheTenthCandidateIsReturnedAndLastValueKept)
{
    const auto draws = rawDraws (31337, 11);

    std::srand (31337);
    StatefulPRNG random;
    random.setMinimumDistance (2.0f); // no value in 0..1 can be that far away
    EXPECT_EQ (random.generateValue(), asValue (draws[9]));
    EXPECT_EQ (random.getLastValue(), 0.0f);
    EXPECT_EQ (std::rand(), draws[10]) << "exactly ten draws are used";
}
